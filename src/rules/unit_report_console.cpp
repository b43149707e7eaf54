// "Reports.List": the report list as the console and the verbose log show
// it: each report's id, state, visibility, text key, triggers and text.
#include <cstdio>
#include <string>

#include "core/debug/console.h"
#include "rules/unit_reporting.h"

namespace {

const char* kStateNames[] = {"new", "announced", "played"};

std::string Narrow(const char16_t* text) {
  std::string out;
  for (; *text != 0; ++text) out.push_back(*text < 0x80 ? static_cast<char>(*text) : '?');
  return out;
}

std::string Describe(const UnitReport& report) {
  char line[256];
  std::snprintf(line, sizeof line, "report %u: %s, %s, text 0x%08X \"%s\", sets 0x%08X%s%s", report.id,
                kStateNames[report.state <= UnitReport::kPlayed ? report.state : UnitReport::kPlayed],
                report.visible != 0 ? "visible" : "hidden", report.text_key, Narrow(report.text).c_str(),
                report.set_trigger, report.box_report != 0 ? ", team entry" : "",
                report.entered != 0 ? " (entered)" : "");
  return line;
}

void List(CConsole& console, uint32_t) {
  const CReportList& list = CReportList::Get();
  console.Print("%zu report(s), %u visible, next id %u, selection %d", list.Reports().size(), list.count,
                list.NextId(), list.selection);
  for (const UnitReport& report : list.Reports()) console.Print("%s", Describe(report).c_str());
}

}  // namespace

void RegisterReportConsoleCommands() {
  CConsole::RegisterCommand("Reports.List", "the unit reports: id, state, visibility, text and triggers",
                            CConsole::Get(), List);
}
