#pragma once
// The vehicle-boarding triggers a vehicle's playback waits on while a
// soldier gets in or out. The soldier is kept by his object id and found
// again at each evaluation; one that is gone counts as no soldier.
//   CHumveeEnterTrigger  no soldier: true. Mode false: the soldier is not
//                        getting into a vehicle. Mode true: his AI actor has
//                        no action in progress and he is not getting out (a
//                        soldier without an AI actor: false).
//   CM923ExitTrigger     no soldier, or the soldier is not getting out
#include <cstdint>

#include "script/expression.h"
#include "script/trigger.h"
#include "script/unit_trigger_refs.h"

class CSoldier;

class CHumveeEnterTrigger final : public CExpression {
 public:
  TRIGGER_CLASS_IDENTITY(CHumveeEnterTrigger)
  static CTrigger Create(const CSoldier* soldier, bool mode);
  bool Evaluate(float step_seconds) override;
  // Pass 2: the soldier as an object reference; pass 4: the mode (1 bit).
  void Serialize(CBitStream& stream, int pass) override;
  void Reset() override {}
  CSoldier* Soldier() const;
  bool Mode() const { return mode_ != 0; }

 private:
  CHumveeEnterTrigger(uint32_t soldier_id, bool mode)
      : CExpression(true), soldier_id_(soldier_id), mode_(mode ? 1 : 0) {}
  uint32_t soldier_id_;
  uint8_t mode_;
};

class CM923ExitTrigger final : public CExpression {
 public:
  TRIGGER_CLASS_IDENTITY(CM923ExitTrigger)
  static CTrigger Create(const CSoldier* soldier);
  bool Evaluate(float step_seconds) override;
  // Pass 2: the soldier as an object reference.
  void Serialize(CBitStream& stream, int pass) override;
  // Forgets the soldier.
  void Reset() override { soldier_id_ = 0; }
  CSoldier* Soldier() const;

 private:
  explicit CM923ExitTrigger(uint32_t soldier_id) : CExpression(true), soldier_id_(soldier_id) {}
  uint32_t soldier_id_;
};
