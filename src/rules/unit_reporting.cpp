#include "rules/unit_reporting.h"

#include <new>

#include "core/debug/call_trace.h"
#include "core/debug/stand_in.h"
#include "core/memory/mem_alloc.h"
#include "input/input_map_table.h"
#include "ui/button_latches.h"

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
  for (uint32_t& offer : offers) offer = 0;
  flag = 0;
  words[0] = words[1] = 0;
  bytes[0] = bytes[1] = 0;
  report_index[0] = report_index[1] = -1;
}

void CReportList::Offer(uint32_t text_key) {
  if (count < sizeof(offers) / sizeof(offers[0])) offers[count++] = text_key;
}

void CReportList::SelectFirst() {
  report_index[0] = count > 0 ? 0 : -1;
  flag = 0;
}

uint32_t CReportList::GetCurrentText() const {
  const int32_t current = report_index[0];
  return current >= 0 && static_cast<uint32_t>(current) < count ? offers[current] : 0;
}

void CReportList::HandleMenuInput() {
  flag = 0;
  if (count == 0) return;
  const int32_t n = static_cast<int32_t>(count);
  if (LatchButtonPress(kMenuAction) || LatchButtonPress(kMenuStart)) {
    report_index[1] = report_index[0];
    flag = 1;
  } else if (LatchButtonPress(kMenuLeft)) {
    report_index[0] = report_index[0] <= 0 ? n - 1 : report_index[0] - 1;
  } else if (LatchButtonPress(kMenuRight)) {
    report_index[0] = report_index[0] < 0 || report_index[0] >= n - 1 ? 0 : report_index[0] + 1;
  }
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
