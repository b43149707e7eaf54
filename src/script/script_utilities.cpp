#include "script/script_utilities.h"

#include <cmath>

#include "core/debug/stand_in.h"
#include "core/text/crc_string.h"
#include "core/time/game_random.h"
#include "script/manual_trigger.h"
#include "script/script.h"

namespace {

constexpr uint32_t kSpecialUnitNames[12] = {0xE71258E2u, 0xC74F7CADu, 0x840D8D09u, 0xA07FC495u,
                                            0xABE19E73u, 0xD83BE3B4u, 0xE327B780u, 0x6327A545u,
                                            0x21890A00u, 0x2E5AB71Au, 0x726CD9A7u, 0x7824DFD9u};

}  // namespace

bool IsSpecialUnitName(uint32_t name_hash) {
  for (uint32_t special : kSpecialUnitNames)
    if (special == name_hash) return true;
  return false;
}

CCore* ScriptCollectSpecialUnits(uint32_t name_hash) {
  if (!IsSpecialUnitName(name_hash)) return nullptr;
  // The speaker search over the player's fire teams comes with voice-over
  // playback; until then no core answers to a special name.
  NoteStandIn("CVOManager::FindSpeakerCores");
  return nullptr;
}

float ScriptRandomRange(float low, float high) {
  const float fraction = CGameRandom::Get().Generator(CGameRandom::kScripts).NextFloat();
  const float value = low + (high - low) * fraction;
  // The float product may round up to `high`: the answer stays below it.
  if (high > low && value >= high) return std::nextafter(high, low);
  return value;
}

Vector3 ScriptGetPositionById(int32_t script_id) {
  const CScript* script = CScript::FromId(script_id);
  return script != nullptr ? script->GetPosition() : Vector3{0.0f, 0.0f, 0.0f};
}

void ScriptPositionCommandById(int32_t script_id, float x, float y, float z) {
  if (CScript* script = CScript::FromId(script_id)) script->PositionCommand(x, y, z);
}

void ScriptTurnTowardsById(int32_t script_id, float x, float y, float z) {
  if (CScript* script = CScript::FromId(script_id)) script->TurnTowards(x, y, z);
}

bool ScriptSetManualTriggerByName(const char* name) {
  return CManualTrigger::SetByName(CrcString(0, name != nullptr ? name : ""), true, 0);
}
