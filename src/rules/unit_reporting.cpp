#include "rules/unit_reporting.h"

#include <cstddef>
#include <new>
#include <utility>

#include "core/debug/call_trace.h"
#include "core/debug/stand_in.h"
#include "core/memory/mem_alloc.h"
#include "core/debug/log.h"
#include "input/input_map_table.h"
#include "script/manual_trigger.h"
#include "script/script_manager.h"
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
  CScriptManager& scripts = CScriptManager::Get();
  for (size_t i = 0; i < reports_.size();) {
    const UnitReport& report = reports_[i];
    if (report.remove_when_set != 0 && report.set_trigger != 0 && scripts.GetTrigger(report.set_trigger).IsTrue()) {
      LOG_INFO(logcat::kScript, "report 0x%08X (id %u) leaves: its trigger is set", report.text_key, report.id);
      reports_.erase(reports_.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
}

uint32_t CReportList::AddReport(const Vector3* waypoint, uint32_t text_key, uint32_t set_trigger,
                                bool remove_when_set, std::vector<uint32_t> groups, const ReportOrder& order,
                                uint32_t cinematic) {
  UnitReport report;
  report.id = next_report_id_++;
  report.text_key = text_key;
  report.set_trigger = set_trigger;
  report.remove_when_set = remove_when_set ? 1 : 0;
  report.groups = std::move(groups);
  report.order = order;
  report.cinematic = cinematic;
  if (waypoint != nullptr) report.waypoint = *waypoint;
  // The set trigger exists from now on, so that using the report sets it.
  if (set_trigger != 0) CScriptManager::Get().GetTrigger(set_trigger);
  reports_.push_back(std::move(report));
  LOG_INFO(logcat::kScript, "report 0x%08X added (id %u, sets 0x%08X)", text_key, reports_.back().id, set_trigger);
  return reports_.back().id;
}

uint32_t CReportList::AddBoxReport(const Vector3* waypoint, uint32_t text_key, uint32_t set_trigger,
                                   bool remove_when_set, std::vector<uint32_t> groups, uint32_t box_trigger,
                                   bool must_stay_in_box, bool give_to_all, const ReportOrder& order,
                                   uint32_t cinematic) {
  const uint32_t id = AddReport(waypoint, text_key, set_trigger, remove_when_set, std::move(groups), order, cinematic);
  UnitReport& report = reports_.back();
  report.box_report = 1;
  report.box_trigger = box_trigger;
  report.must_stay_in_box = must_stay_in_box ? 1 : 0;
  report.give_to_all = give_to_all ? 1 : 0;
  return id;
}

bool CReportList::RemoveReport(uint32_t text_key) {
  for (auto it = reports_.begin(); it != reports_.end(); ++it) {
    if (it->text_key != text_key) continue;
    LOG_INFO(logcat::kScript, "report 0x%08X (id %u) withdrawn", text_key, it->id);
    reports_.erase(it);
    return true;
  }
  return false;
}

void CReportList::ResetForLevel() {
  TraceCall("CReportList::ResetForLevel");
  count = 0;
  for (uint32_t& offer : offers) offer = 0;
  flag = 0;
  map_report_pending = 0;
  map_report[0] = map_report[1] = 0;
  bytes[0] = bytes[1] = 0;
  report_index[0] = report_index[1] = -1;
  reports_.clear();
  next_report_id_ = 0;
  close_requested = 0;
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

bool CReportList::ChooseMapReport(uint32_t unit_id) {
  const int32_t chosen = report_index[1];
  if (chosen < 0 || static_cast<uint32_t>(chosen) >= count) return false;
  for (const UnitReport& report : reports_) {
    if (report.text_key != offers[chosen]) continue;
    map_report_pending = 1;
    map_report[0] = report.id;
    map_report[1] = unit_id;
    LOG_INFO(logcat::kScript, "report 0x%08X chosen on the map for unit 0x%08X", report.text_key, unit_id);
    return true;
  }
  return false;
}

void CReportList::Serialize(CBitStream&, int) {
  TraceCall("CReportList::Serialize");
  NoteStandIn("CReportList::Serialize");
}

void CReportList::ApplyReport(uint32_t report_id, uint32_t unit_id) {
  for (const UnitReport& report : reports_) {
    if (report.id != report_id) continue;
    if (report.set_trigger != 0) CManualTrigger::SetByName(report.set_trigger, true, unit_id);
    LOG_INFO(logcat::kScript, "report 0x%08X used by unit 0x%08X; sets 0x%08X", report.text_key, unit_id,
             report.set_trigger);
    return;
  }
}
