/*
 * Answers whether a unit has finished spawning by asking his group-member script afresh on each
 * evaluation.
 */
#include "script/spawning_done_trigger.h"

#include "core/debug/log.h"
#include "script/npc/group_member_script.h"
#include "script/script_registries.h"
#include "world/core.h"

REGISTER_EXPRESSION_FACTORY(CSpawningDoneTrigger)

CTrigger CSpawningDoneTrigger::Create(uint32_t entity_id) {
  return CTrigger(new CSpawningDoneTrigger(UnitIdOf(FindUnitCore(entity_id))));
}

CTrigger CSpawningDoneTrigger::CreateForCore(const CCore* core) {
  return CTrigger(new CSpawningDoneTrigger(UnitIdOf(core)));
}

CExpression* CSpawningDoneTrigger::CreateForLoad(CBitStream&) { return new CSpawningDoneTrigger(0); }

bool CSpawningDoneTrigger::Evaluate(float) {
  // Looked up by id each time, so a unit that can no longer be found gives false.
  const CCore* core = FindUnitCore(core_);
  const CGroupMemberScript* member = core != nullptr ? core->GetGroupMemberScript() : nullptr;
  if (member == nullptr) return false;
  const bool done = !member->IsSpawning();
  // GetValue still holds the earlier stored answer here, so the line is logged on the turn to
  // true, not on every evaluation.
  if (done && !GetValue()) LOG_DEBUG(logcat::kScript, "spawning done: unit %08X has spawned", core_);
  return done;
}

void CSpawningDoneTrigger::Serialize(CBitStream& stream, int pass) {
  CExpression::Serialize(stream, pass);
  SerializeUnitRef(stream, pass, 4, core_);
}
