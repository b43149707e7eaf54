// Game message 28 applied on every console: a report announced by some
// console plays its radio-report cinematic once.
#include "cinematics/cinematic_manager.h"
#include "cinematics/cinematic_request.h"
#include "core/debug/log.h"
#include "rules/unit_reporting.h"
#include "world/world_services.h"

void CReportList::StartReportsOfUnit(uint32_t report_id, uint32_t unit) {
  for (UnitReport& report : reports_) {
    if (report.id != report_id || report.state == UnitReport::kPlayed) continue;
    // Without a core (the announcing console controlled no spawned unit)
    // the cinematic is skipped; the report counts as played all the same.
    const CCore* core = CSpawnManager::Get().FindCore(unit);
    if (core != nullptr && report.cinematic != 0) {
      CCinematicManager::Get().StartCinematic(new CCinematicRequest(core, report.cinematic, false, true, false,
                                                                    false, false, false, false, false, false,
                                                                    false, -1.0f, false, 0, false));
    }
    report.state = UnitReport::kPlayed;
    LOG_INFO(logcat::kScript, "report 0x%08X (id %u) plays its cinematic 0x%08X for entity 0x%08X%s",
             report.text_key, report.id, report.cinematic, unit, core == nullptr ? " (no core: skipped)" : "");
  }
}
