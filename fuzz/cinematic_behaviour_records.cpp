// Reads arbitrary bytes as the records and saved shares of the mission's
// cinematic, camera, report, dialogue and command-cursor kinds (the input's
// form is in behaviour_record_input.h): a cut share is refused as a load
// fault naming the kind; the post-load list's after-load hooks take boxes,
// zones and talk actions again. Nothing may crash, read out of bounds or
// leak.
#include <cstdint>
#include <vector>

#include "behaviour_record_input.h"
#include "input/order_cursors.h"

namespace {

constexpr const char* kCinematicHeaders[] = {
    "[CActivateCinematicDescriptor]",    "[CSetCameraDescriptor]",           "[CCinematicSpaceDescriptor]",
    "[CResumeCinematicDescriptor]",      "[CActivateReportDescriptor]",      "[CActivateVOReportDescriptor]",
    "[CActivateTalkBubbleDescriptor]",   "[COngoingDialogBehaviorDescriptor]", "[CForceReportMenuDescriptor]",
    "[CActivateCursorDescriptor]",       "[CActivateStrikeCursorDescriptor]",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CCommandCursor::Get().ResetLevelState();
  RunBehaviourRecordInput(kCinematicHeaders, data, size, [](std::vector<uint8_t>&) {});
  CCommandCursor::Get().ResetLevelState();
  return 0;
}
