#pragma once
// CSpawningDoneTrigger: true once a unit's group-member script has finished
// spawning him (a unit without such a script, a vehicle for one, is false).
#include <cstdint>

#include "script/expression.h"
#include "script/trigger.h"
#include "script/unit_trigger_refs.h"

class CCore;

class CSpawningDoneTrigger final : public CExpression {
 public:
  TRIGGER_CLASS_IDENTITY(CSpawningDoneTrigger)
  // The unit of the entity id, looked up at once (none: never true).
  static CTrigger Create(uint32_t entity_id);
  static CTrigger CreateForCore(const CCore* core);
  bool Evaluate(float step_seconds) override;
  // Passes 4/5: the unit as an object reference.
  void Serialize(CBitStream& stream, int pass) override;
  void Reset() override {}
  CCore* GetUnit() const override { return FindUnitCore(core_); }

 private:
  explicit CSpawningDoneTrigger(uint32_t core) : CExpression(true), core_(core) {}
  uint32_t core_;
};
