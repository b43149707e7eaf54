// Reads arbitrary bytes as the records and saved shares of the vehicle
// behaviour kinds: driving, holding and firing, the armoured vehicle's
// turret (its saved share carries the 8-bit count of attack triggers), the
// gunner, the recorded drive and the control switches. The first byte picks
// a kind; the bytes up to the first 0xFF are the record's parameter lines
// (split at line feeds), behind the kind's header, name and enable lines;
// the rest is the kind's saved share, read in the value and reference
// passes. The level then runs its post-load list and a few steps, and its
// end frees it all. Nothing may crash, read out of bounds or leak.
#include <cstdint>
#include <vector>

#include "behaviour_record_input.h"
#include "core/serial/bit_buffer.h"

namespace {

constexpr const char* kVehicleBehaviourHeaders[] = {
    "[CVehStaticDescriptor]",         "[CVehicleMoveToPointDescriptor]",    "[CVehicleStopDescriptor]",
    "[CVehicleBMPDescriptor]",        "[CVehicleGunnerDescriptor]",         "[CVehPlaybackStreamDescriptor]",
    "[CVehicleChangeDescriptor]",     "[CVehicleDisableAutofireDescriptor]", "[CVehicleSetTurretDescriptor]",
    "[CVehicleDisabledDescriptor]",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  RunBehaviourRecordInput(kVehicleBehaviourHeaders, data, size, [](std::vector<uint8_t>& share) {
    // The reference pass of the same bytes: the turret's attack-trigger
    // count and references, the held triggers.
    CScriptManager& manager = CScriptManager::Get();
    for (CScript* script : manager.Scripts()) {
      CBitBuffer stream(share.data(), share.size(), false);
      script->Serialize(stream, 3);
    }
  });
  return 0;
}
