// Reads untrusted bytes as a unit script's share of a snapshot: the NPC
// script's reference pass (the actor reference and the control mode), then
// its value pass (the enabled state, applied to the unit). The scene is the
// same on every run: ids on from a fresh start, the soldier's unit (id 2),
// the soldier (id 3) on a spawned core, and the core's script bound to it in
// control mode 1. A refused binding leaves the script bound as it was.
#include <cstdint>
#include <cstring>
#include <memory>

#include "ai/ai_soldier.h"
#include "core/debug/log.h"
#include "core/messages/init_message_dispatcher.h"
#include "core/serial/bit_buffer.h"
#include "core/serial/serializable.h"
#include "core/text/crc_string.h"
#include "script/npc/entity_script.h"
#include "script/script_manager.h"
#include "world/core.h"
#include "world/game_object.h"
#include "world/world_services.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetLogLevel(LogLevel::Off);
  InitMessageDispatcher();
  CSerializable::ResetIds();
  CSerializable::SetIdsOn(true);
  CScriptManager& manager = CScriptManager::Get();
  manager.ResetLevelData();
  manager.RegisterHandlers();
  {
    CGameObject unit;
    CAISoldier soldier;
    soldier.SetUnit(&unit);
    CCore core(CrcStringConst("fuzzed"), &soldier);
    core.control_kind = 2;
    core.spawn_state = CCore::kSpawned;
    core.script_kind = CrcStringConst("CNPCScript");
    CSpawnManager::Get().AddCore(&core);
    CEntityScript* script = core.CreateScript(core.entity_id);
    if (script == nullptr || !script->SetControlMode(1)) __builtin_trap();

    std::unique_ptr<uint8_t[]> bytes(size > 0 ? new uint8_t[size] : nullptr);
    if (size > 0) std::memcpy(bytes.get(), data, size);
    CBitBuffer stream(bytes.get(), static_cast<uint32_t>(size), false);
    script->Serialize(stream, 3);
    const bool refused = TakeScriptLoadFault();
    if (refused && (script->GetActor() != &soldier || script->GetControlMode() != 1)) __builtin_trap();
    if (script->GetActor() != nullptr && script->GetActor() != &soldier) __builtin_trap();
    if (script->GetControlMode() < 0 || script->GetControlMode() > kHighestControlMode) __builtin_trap();
    script->Serialize(stream, 5);
    if (SendUnitQueryEvent(script->ScriptId()) != script) __builtin_trap();

    core.ReleaseScript();
    CSpawnManager::Get().RemoveCore(&core);
    soldier.SetUnit(nullptr);
  }
  manager.ResetLevelData();
  CSerializable::ResetIds();
  return 0;
}
