/*
 * Tests difficulty gates, hashes names from records, reports names that resolve to nothing and
 * steps from a unit to its AI soldier. The functions keep no state of their own: they work from
 * their arguments and the global services.
 */
#include "script/actions/behaviour_lookups.h"

#include "ai/ai_actor.h"
#include "ai/ai_soldier.h"
#include "core/debug/log.h"
#include "core/time/clock.h"
#include "rules/side_relations.h"
#include "script/npc/behaviour/behavior.h"
#include "script/script_manager.h"
#include "world/core.h"

// Each flag vetoes only its own difficulties, so a value outside the three named ones passes.
bool PassesDifficultyGates(const CBehavior& behaviour) {
  const int32_t difficulty = CSideRelations::Get().difficulty;
  if (!behaviour.Easy() && difficulty == CSideRelations::kEasy) return false;
  if (!behaviour.Hard() && (difficulty == CSideRelations::kMedium || difficulty == CSideRelations::kHard)) return false;
  return true;
}

uint32_t ReadNameValue(const char* value) {
  uint32_t hash = 0;
  ReadParamValue(ParamKind::kHash, &hash, 0, value);
  return hash;
}

void LogUnresolvedName(const CScript& script, const char* key, uint32_t name, const char* what) {
  LOG_WARN("script", "behaviour 0x%08X (%s): \"%s\" 0x%08X names no %s; nothing done for it", script.NameHash(),
           script.GetClassName(), key, name, what);
}

CAISoldier* AISoldierOfCore(const CCore* core) {
  CAIActor* actor = core != nullptr ? core->GetAIActor() : nullptr;
  // The static_cast keeps a null from AsSoldier() null, so callers need a single test.
  return actor != nullptr ? static_cast<CAISoldier*>(actor->AsSoldier()) : nullptr;
}

const char* TriggerLabel(uint32_t name_hash) {
  const char* name = CScriptManager::Get().TriggerNameOf(name_hash);
  return name != nullptr ? name : "(unnamed)";
}

float ScriptGameTime() { return CClock::GetGameClock().GetTotalSeconds(); }
