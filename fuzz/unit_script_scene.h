#pragma once
// Shared by the unit-script fuzz targets: the same scene on every run, ids
// on from a fresh start, the soldier's unit (id 2), the soldier (id 3) on a
// spawned core of its own, and the core's script of the kind asked for,
// bound to the soldier in control mode 1. The scene's end releases the
// script and empties the script manager again.
#include <cstdint>

#include "ai/ai_soldier.h"
#include "core/debug/log.h"
#include "core/messages/init_message_dispatcher.h"
#include "core/serial/serializable.h"
#include "core/text/crc_string.h"
#include "script/npc/entity_script.h"
#include "script/script_manager.h"
#include "world/core.h"
#include "world/game_object.h"
#include "world/world_services.h"

class FuzzUnitScriptScene {
  // First, so that it runs before the scene's objects take their ids.
  const bool reset_ = ResetScriptCore();

 public:
  FuzzUnitScriptScene(uint32_t name_hash, uint32_t script_kind) : core(name_hash, &soldier) {
    soldier.SetUnit(&unit);
    soldier.core = &core;
    core.control_kind = 2;
    core.spawn_state = CCore::kSpawned;
    core.script_kind = script_kind;
    CSpawnManager::Get().AddCore(&core);
    script = core.CreateScript(core.entity_id);
    if (script == nullptr || !script->SetControlMode(1)) __builtin_trap();
  }
  ~FuzzUnitScriptScene() {
    CScriptManager::Get().CancelEntriesFor(script);
    core.ReleaseScript();
    CSpawnManager::Get().RemoveCore(&core);
    soldier.SetUnit(nullptr);
    CScriptManager::Get().ResetLevelData();
    CSerializable::ResetIds();
  }
  FuzzUnitScriptScene(const FuzzUnitScriptScene&) = delete;
  FuzzUnitScriptScene& operator=(const FuzzUnitScriptScene&) = delete;

  CGameObject unit;
  CAISoldier soldier;
  CCore core;
  CEntityScript* script = nullptr;

 private:
  static bool ResetScriptCore() {
    SetLogLevel(LogLevel::Off);
    InitMessageDispatcher();
    CSerializable::ResetIds();
    CSerializable::SetIdsOn(true);
    CScriptManager& manager = CScriptManager::Get();
    manager.ResetLevelData();
    manager.RegisterHandlers();
    return true;
  }
};
