#include "core/debug/log.h"
#include "core/debug/stand_in.h"
#include "rules/unit_reporting.h"

void CReportList::StartReportsOfUnit(uint32_t report, uint32_t unit) {
  // The units' pending reports come with the reporting triggers.
  NoteStandIn("CReportList::StartReportsOfUnit");
  ++unit_report_starts;
  LOG_INFO("rules", "reports of unit %u started (report %08X)", unit, report);
}
