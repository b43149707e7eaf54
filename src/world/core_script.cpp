// The script step of a unit's creation and the owner's release of the
// script; the core of an actor.
#include "ai/ai_actor.h"
#include "core/debug/log.h"
#include "core/text/crc_string.h"
#include "script/npc/entity_script.h"
#include "script/script_records.h"
#include "world/core.h"
#include "world/game_object.h"
#include "world/world_services.h"

namespace {
constexpr uint32_t kSoldierScriptType = CrcStringConst("SoldierScript");
}  // namespace

CEntityScript* CCore::CreateScript(uint32_t name_hash) {
  CAIActor* soldier = GetAISoldier();
  if (soldier == nullptr || script != nullptr) return script;
  const uint32_t kind = script_kind != 0 ? script_kind : kSoldierScriptType;
  CScript* made = CreateScriptByType(kind, name_hash, soldier, 1);
  script = dynamic_cast<CEntityScript*>(made);
  if (script == nullptr) {
    if (made != nullptr) {
      // A registered type that is no unit script: it stays a script of the
      // level only.
      LOG_WARN("world", "core %08X: script type %08X is no unit script", entity_id, kind);
    } else {
      LOG_WARN("world", "core %08X: script type %08X is not registered; the unit has no script", entity_id,
               kind);
    }
    return nullptr;
  }
  return script;
}

void CCore::ReleaseScript() {
  CEntityScript* held = script;
  script = nullptr;
  if (held != nullptr) held->ReleaseByOwner();
}

CCore* FindCoreOfActor(const CAIActor* actor) {
  if (actor == nullptr) return nullptr;
  for (CCore* core : CSpawnManager::Get().cores)
    if (core->ai_actor == actor) return core;
  return nullptr;
}

const CCore* CoreOfUnit(const CGameObject* unit) {
  const CAIActor* actor = unit != nullptr ? unit->GetAIActor() : nullptr;
  return actor != nullptr ? actor->core : nullptr;
}

void SendSpawnStartEvent(CCore* core) {
  // The spawn start of a core not in the world: the spawn manager brings
  // its unit in where the core's placement puts it. The core counts as
  // spawning while it does.
  if (core == nullptr || core->spawn_state != kCoreIdle) return;
  LOG_INFO("world", "spawn start for core %08X", core->entity_id);
  core->spawning = 1;
  CSpawnManager::Get().SpawnCoreInPlace(core);
  core->spawning = 0;
}
