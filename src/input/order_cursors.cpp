#include "input/order_cursors.h"

#include "core/debug/call_trace.h"
#include "core/debug/stand_in.h"

uint32_t CControllerRumble::stops = 0;

CCommandCursor& CCommandCursor::Get() {
  static CCommandCursor cursor;
  return cursor;
}
void CCommandCursor::Update(float) {
  TraceCall("CCommandCursor::Update");
  NoteStandIn("CCommandCursor::Update");
}
void CCommandCursor::ResetLevelState() {
  TraceCall("CCommandCursor::ResetLevelState");
  NoteStandIn("CCommandCursor::ResetLevelState");
  temporary_no_go.clear();
  permanent_no_go.clear();
  zones.clear();
  area_chain.clear();
}
void CCommandCursor::ReleaseMaterial() {
  TraceCall("CCommandCursor::ReleaseMaterial");
  NoteStandIn("CCommandCursor::ReleaseMaterial");
}

CTargetCursor& CTargetCursor::Get() {
  static CTargetCursor cursor;
  return cursor;
}

CGrenadeCursor& CGrenadeCursor::Get() {
  static CGrenadeCursor cursor;
  return cursor;
}

void CControllerRumble::StopAll() {
  TraceCall("CControllerRumble::StopAll");
  NoteStandIn("CControllerRumble::StopAll");
  ++stops;
}
