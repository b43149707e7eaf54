#include "script/actions/behaviour_lookups.h"

#include "core/debug/log.h"
#include "rules/side_relations.h"
#include "script/npc/behaviour/behavior.h"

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
