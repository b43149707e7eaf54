#include "rules/unit_reporting.h"

#include <new>

#include "core/debug/call_trace.h"
#include "core/debug/stand_in.h"
#include "core/memory/mem_alloc.h"

namespace {
UnitReportingState* g_state = nullptr;
}

UnitReportingState* CreateUnitReportingState() {
  if (g_state == nullptr) g_state = new (MemAlloc(sizeof(UnitReportingState))) UnitReportingState;
  *g_state = UnitReportingState{};
  return g_state;
}

UnitReportingState* GetUnitReportingState() { return g_state; }

CReportList& CReportList::Get() {
  static CReportList list;
  return list;
}

void CReportList::Update() {
  TraceCall("CReportList::Update");
  NoteStandIn("CReportList::Update");
}

void CReportList::ResetForLevel() {
  TraceCall("CReportList::ResetForLevel");
  count = 0;
  flag = 0;
  words[0] = words[1] = 0;
  bytes[0] = bytes[1] = 0;
  report_index[0] = report_index[1] = -1;
}

void CReportList::Serialize(CBitStream&, int) {
  TraceCall("CReportList::Serialize");
  NoteStandIn("CReportList::Serialize");
}

void CReportList::ApplyReport(uint32_t, uint32_t) {
  // The reports come with the voice-over reports of the units; the list
  // holds none until then.
  NoteStandIn("CReportList::ApplyReport");
}
