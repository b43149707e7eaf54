// Reads arbitrary bytes as the records and saved shares of the mission's
// objective, ending, level-rule and permanent-trigger kinds. The first byte picks a kind; the
// bytes up to the first 0xFF are the record's parameter lines (split at line
// feeds), behind the kind's header, name and enable lines; the rest is read
// as the kind's saved share and as the default script's ending (pass 5).
// The level then runs its post-load list and a few steps, and its end frees
// it all. Nothing may crash, read out of bounds or leak.
#include <cstdint>
#include <vector>

#include "behaviour_record_input.h"
#include "core/serial/bit_buffer.h"
#include "script/npc/default_script.h"

namespace {

constexpr const char* kHeaders[] = {
    "[CActivateObjectiveDescriptor]", "[CAddObjectivePointsDescriptor]", "[CWinBehaviorDescriptor]",
    "[CLoseBehaviorDescriptor]",      "[CSetParDescriptor]",             "[CSetLevelGlobalsDescriptor]",
    "[CAllUSAliveDescriptor]",        "[CReplacementsDescriptor]",       "[CSetDeathDelayDescriptor]",
    "[CEndgameAutoHealDescriptor]",   "[CPermanentTriggerDescriptor]",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  RunBehaviourRecordInput(kHeaders, data, size, [](std::vector<uint8_t>& share) {
    if (CDefaultScript* ending = CDefaultScript::Find()) {
      CBitBuffer stream(share.data(), share.size(), false);
      ending->Serialize(stream, 5);
    }
  });
  return 0;
}
