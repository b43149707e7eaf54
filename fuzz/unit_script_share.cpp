// Reads untrusted bytes as a unit script's share of a snapshot: the NPC
// script's reference pass (the actor reference and the control mode), then
// its value pass (the enabled state, applied to the unit). The scene is the
// same on every run: ids on from a fresh start, the soldier's unit (id 2),
// the soldier (id 3) on a spawned core, and the core's script bound to it in
// control mode 1. A refused binding leaves the script bound as it was.
#include <cstdint>
#include <cstring>
#include <memory>

#include "core/serial/bit_buffer.h"
#include "core/text/crc_string.h"
#include "script/npc/entity_script.h"
#include "unit_script_scene.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzUnitScriptScene scene(CrcStringConst("fuzzed"), CrcStringConst("CNPCScript"));
  CEntityScript* script = scene.script;
  std::unique_ptr<uint8_t[]> bytes(size > 0 ? new uint8_t[size] : nullptr);
  if (size > 0) std::memcpy(bytes.get(), data, size);
  CBitBuffer stream(bytes.get(), static_cast<uint32_t>(size), false);
  script->Serialize(stream, 3);
  const bool refused = TakeScriptLoadFault();
  if (refused && (script->GetActor() != &scene.soldier || script->GetControlMode() != 1)) __builtin_trap();
  if (script->GetActor() != nullptr && script->GetActor() != &scene.soldier) __builtin_trap();
  if (script->GetControlMode() < 0 || script->GetControlMode() > kHighestControlMode) __builtin_trap();
  script->Serialize(stream, 5);
  if (SendUnitQueryEvent(script->ScriptId()) != script) __builtin_trap();
  return 0;
}
