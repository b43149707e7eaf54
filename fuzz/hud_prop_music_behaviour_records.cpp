// Reads arbitrary bytes as the records and saved shares of the HUD, prop,
// navigation-edge, explosion, particle, airstrike, ammunition, music,
// ambient-sound and fog-of-war kinds. The first byte picks a kind; the bytes
// up to the first 0xFF are the record's parameter lines (split at line
// feeds), behind the kind's header, name and enable lines, with a few manual
// triggers of the level for the names to meet and a music state already on
// the stack for the links to meet; the rest is read as the kind's saved
// share, as references (pass 3: a music state's links) and as values
// (pass 5: whether the popup is current, the music state the top, the edge
// applied, the animated prop's fired bit). The level then runs its post-load
// list and a few steps, and its end frees it all. Nothing may crash, read
// out of bounds or leak.
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "core/serial/bit_buffer.h"
#include "core/text/crc_string.h"
#include "script/npc/entity_script.h"
#include "script/script.h"
#include "script/script_manager.h"
#include "script/script_records.h"
#include "script_level_input.h"

namespace {

constexpr const char* kHeaders[] = {
    "[CActivatePopupDescriptor]",         "[CDisableUIDescriptor]",         "[CSetHUDDescriptor]",
    "[CDisplayMPMessageDescriptor]",      "[CActivatePhysicsDescriptor]",   "[CActivateAnimPropDescriptor]",
    "[CHidePropDescriptor]",              "[CGateBehaviorDescriptor]",      "[CDamagePropDescriptor]",
    "[CActivateCellEdgeDescriptor]",      "[CActivateExplosionDescriptor]", "[CActivateParticleEffectDescriptor]",
    "[CAddAirstrikesDescriptor]",         "[CCallAirstrikeDescriptor]",     "[CSetAmmoLevelDescriptor]",
    "[CSetMusicStateDescriptor]",         "[CAmbientSoundDescriptor]",      "[CToggleFOWDescriptor]",
};

// A level "Manual" trigger record of the name, initially false.
void AddManual(CScriptManager& manager, const char* name) {
  // The record's 44 bytes: its kind and name words, then zeros.
  uint8_t bytes[44] = {};
  const uint32_t words[] = {CrcStringConst("Manual"), CrcString(0, name)};
  for (size_t w = 0; w < std::size(words); ++w)
    for (int b = 0; b < 4; ++b) bytes[w * 4 + b] = static_cast<uint8_t>(words[w] >> (8 * b));
  manager.LoadLevelTrigger(bytes, sizeof bytes);
}

CScript* LoadRecord(CScriptManager& manager, const std::string& record) {
  return manager.LoadScriptRecord(reinterpret_cast<const uint8_t*>(record.data()),
                                  static_cast<uint32_t>(record.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  CScriptManager& manager = StartScriptFuzzLevel();
  for (const char* name : {"cond", "other"}) AddManual(manager, name);
  // A music state that is pushed at once, under whatever the input makes.
  const std::string below = std::string("[CSetMusicStateDescriptor]") + '\0' + "Name = below" + '\0' +
                            "Enabled = 1" + '\0' + "SetMinMax = 1" + '\0' + "MaxIntensity = 80" + '\0' + '\0';
  LoadRecord(manager, below);

  const char* header = kHeaders[data[0] % std::size(kHeaders)];
  size_t split = 1;
  while (split < size && data[split] != 0xFF) ++split;
  std::string record = std::string(header) + '\0' + "Name = fuzzed" + '\0' + "Enabled = 1" + '\0';
  for (size_t i = 1; i < split; ++i) record.push_back(data[i] == '\n' ? '\0' : static_cast<char>(data[i]));
  record.push_back('\0');
  CScript* script = LoadRecord(manager, record);
  manager.RestartDisabledScripts();
  manager.Update(0.5f);
  manager.Update(0.5f);

  std::vector<uint8_t> share(data + std::min(split + 1, size), data + size);
  if (script != nullptr) {
    for (int pass : {3, 5}) {
      CBitBuffer stream(share.data(), share.size(), false);
      script->Serialize(stream, pass);
    }
  }
  (void)TakeScriptLoadFault();
  manager.RunPostLoadList();
  manager.Update(0.5f);
  manager.Update(0.5f);
  manager.ResetLevelData();
  return 0;
}
