// Console commands of the voice-over reports: "VO.Reports" logs the current
// hint and report and the indicator's time; "VO.Report NAME" makes a report
// current and lights the indicator.
#include <string>

#include "audio/vo_report_manager.h"
#include "core/debug/console.h"
#include "core/debug/log.h"
#include "core/text/crc_string.h"
#include "hud/hud_controller.h"

namespace {

void ShowVOReports(CConsole& console, uint32_t) {
  const CVOReportManager& reports = CVOReportManager::Get();
  // The first record stands for the indicator, as it does in the manager's snapshot.
  const HUDReportRecord& lamp = CHUDController::Get().report_records[0];
  console.Print("VO: %u reports, hint 0x%08X, report 0x%08X, %s, indicator %s %.1f s",
                static_cast<uint32_t>(reports.Table().size()), reports.CurrentHintName(),
                reports.CurrentReportName(), reports.HasPending() ? "opened" : "not opened",
                lamp.active != 0 ? "lit" : "dark", static_cast<double>(lamp.remaining));
}

void SetVOReport(CConsole& console, uint32_t) {
  std::string name;
  if (!console.GetArgString(1, name)) {
    console.Print("usage: VO.Report NAME");
    return;
  }
  // A name the table lacks clears the current hint and report and switches the indicator off, so
  // the status printed next shows zeros. The opened flag is left as it was, since SetReport does
  // not touch it.
  CVOReportManager::Get().SetReport(CrcString(0, name.c_str()), true);
  ShowVOReports(console, 0);
}

// The lambda runs once during static initialisation, so the commands register without a call from
// elsewhere; the constant just gives that initialiser something to fill.
const bool g_report_commands = [] {
  CConsole& console = CConsole::Get();
  CConsole::RegisterCommand("VO.Reports", "logs the current voice-over hint, report and indicator time", console,
                            &ShowVOReports);
  CConsole::RegisterCommand("VO.Report", "makes a voice-over report current and lights the indicator: VO.Report NAME",
                            console, &SetVOReport);
  return true;
}();

}  // namespace
