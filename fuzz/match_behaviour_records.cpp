// Reads arbitrary bytes as the records and saved shares of the match
// behaviour kinds: factions, slots, reserves and tickets, the capture,
// explosives, reserves, timer and hill-control modules (the explosives
// block and the timer record above all), hills, explosive targets, and the
// ticket, versus, score and ribbon triggers. The first byte picks a kind;
// the bytes up to the first 0xFF are the record's parameter lines (split at
// line feeds), behind the kind's header, name and enable lines; the rest is
// the kind's saved share. The level then runs its post-load list and a few
// steps, and its end frees it all. Nothing may crash, read out of bounds or
// leak.
#include <cstdint>
#include <vector>

#include "behaviour_record_input.h"
#include "core/serial/bit_buffer.h"

namespace {

constexpr const char* kMatchBehaviourHeaders[] = {
    "[CCreateFactionDescriptor]",       "[CCreateSlotDescriptor]",
    "[CAddGroupToSlotDescriptor]",      "[CChangeGroupSlotDescriptor]",
    "[CSlotTakenDescriptor]",           "[CChangeReservesDescriptor]",
    "[CChangeSlotTicketCountDescriptor]", "[CSideChangeDescriptor]",
    "[CAddModule_CaptureDescriptor]",   "[CAddModule_ExplosivesDescriptor]",
    "[CAddModule_ReservesDescriptor]",  "[CAddModule_TimerDescriptor]",
    "[CAddModule_KOHDescriptor]",       "[CCreateHillDescriptor]",
    "[CCreateExplosiveTargetDescriptor]", "[CCreateTicketTriggerDescriptor]",
    "[CCreateVSTriggerDescriptor]",     "[CCreateScoreTriggerDescriptor]",
    "[CCreateRibbonDescriptor]",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  RunBehaviourRecordInput(kMatchBehaviourHeaders, data, size, [](std::vector<uint8_t>& share) {
    CScriptManager& manager = CScriptManager::Get();
    for (CScript* script : manager.Scripts()) {
      CBitBuffer stream(share.data(), share.size(), false);
      script->Serialize(stream, 3);
    }
  });
  return 0;
}
