#pragma once
// The triggers of a casualty-evacuation point, by the point's id:
//   CCASEVACFreeTrigger     the point can take a casualty: no such point, or
//                           one that is not busy (see CCasevacPoint::IsBusy)
//   CCASEVACWoundedTrigger  the point holds wounded waiting for its medic
// A negative id names no point.
#include <cstdint>

#include "script/expression.h"
#include "script/trigger.h"
#include "script/unit_trigger_refs.h"

class CCasevacPointTrigger : public CExpression {
 public:
  // Passes 4/5: the point id in 32 bits.
  void Serialize(CBitStream& stream, int pass) override;
  void Reset() override { point_id_ = -1; }
  int32_t PointId() const { return point_id_; }

 protected:
  explicit CCasevacPointTrigger(int32_t point_id) : CExpression(true), point_id_(point_id) {}
  int32_t point_id_;
};

class CCASEVACFreeTrigger final : public CCasevacPointTrigger {
 public:
  TRIGGER_CLASS_IDENTITY(CCASEVACFreeTrigger)
  static CTrigger Create(int32_t point_id);
  bool Evaluate(float step_seconds) override;

 private:
  using CCasevacPointTrigger::CCasevacPointTrigger;
};

class CCASEVACWoundedTrigger final : public CCasevacPointTrigger {
 public:
  TRIGGER_CLASS_IDENTITY(CCASEVACWoundedTrigger)
  static CTrigger Create(int32_t point_id);
  bool Evaluate(float step_seconds) override;

 private:
  using CCasevacPointTrigger::CCasevacPointTrigger;
};
