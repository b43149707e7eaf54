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

#include "behaviour_record_input.h"
#include "core/text/crc_string.h"
#include "script/script_manager.h"

namespace {

constexpr const char* kHeaders[] = {
    "[CActivatePopupDescriptor]",         "[CDisableUIDescriptor]",         "[CSetHUDDescriptor]",
    "[CDisplayMPMessageDescriptor]",      "[CActivatePhysicsDescriptor]",   "[CActivateAnimPropDescriptor]",
    "[CHidePropDescriptor]",              "[CGateBehaviorDescriptor]",      "[CDamagePropDescriptor]",
    "[CActivateCellEdgeDescriptor]",      "[CActivateExplosionDescriptor]", "[CActivateParticleEffectDescriptor]",
    "[CAddAirstrikesDescriptor]",         "[CCallAirstrikeDescriptor]",     "[CSetAmmoLevelDescriptor]",
    "[CSetMusicStateDescriptor]",         "[CAmbientSoundDescriptor]",      "[CToggleFOWDescriptor]",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto prepare = [](CScriptManager& manager) {
    for (const char* name : {"cond", "other"}) AddFuzzManualTrigger(manager, name);
    // A music state that is pushed at once, under whatever the input makes.
    const std::string below = std::string("[CSetMusicStateDescriptor]") + '\0' + "Name = below" + '\0' +
                              "Enabled = 1" + '\0' + "SetMinMax = 1" + '\0' + "MaxIntensity = 80" + '\0' + '\0';
    manager.LoadScriptRecord(reinterpret_cast<const uint8_t*>(below.data()), static_cast<uint32_t>(below.size()));
  };
  RunBehaviourRecordInput(kHeaders, data, size, prepare, {3, 5}, [](std::vector<uint8_t>&) {});
  return 0;
}
