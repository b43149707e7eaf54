#include "world/cursor_target_pick.h"

#include "core/debug/call_trace.h"
#include "core/debug/stand_in.h"

// The cursor's target pick is not built yet.
void PickCursorTarget(const VornCamera*) {
  TraceCall("PickCursorTarget");
  NoteStandIn("PickCursorTarget");
}
