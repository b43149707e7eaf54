// "Reports.List": the report list as the console and the verbose log show
// it: each report's id, state, visibility, text key, triggers and text.
// "Reports.Choose ID": the reporting menu's choice of a report for the
// controlled unit, sent to every console as the menu sends it.
#include <cstdio>
#include <string>

#include "core/debug/console.h"
#include "core/text/crc_string.h"
#include "net/game_messages.h"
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

// Reports.Add TEXT_KEY [SET_TRIGGER [CINEMATIC]]: a report for every unit,
// as the mission script's report behaviour adds one.
void Add(CConsole& console, uint32_t) {
  const char* key = console.GetArg(1);
  if (key == nullptr || key[0] == 0) {
    console.Print("usage: Reports.Add TEXT_KEY [SET_TRIGGER [CINEMATIC]]");
    return;
  }
  const char* set = console.GetArg(2);
  const char* cinematic = console.GetArg(3);
  const uint32_t id = CReportList::Get().AddReport(
      nullptr, CrcString(0, key), set != nullptr && set[0] != 0 ? CrcString(0, set) : 0, false, {}, ReportOrder{},
      cinematic != nullptr && cinematic[0] != 0 ? CrcString(0, cinematic) : 0);
  console.Print("Reports.Add: report %u (%s)", id, key);
}

// Reports.Choose ID: the visible report of the id chosen for the controlled
// unit, as the reporting menu's choice goes out.
void Choose(CConsole& console, uint32_t) {
  int id = 0;
  if (console.GetArgCount() < 2 || !console.GetArgInt(1, id) || id <= 0) {
    console.Print("usage: Reports.Choose ID");
    return;
  }
  CReportList& list = CReportList::Get();
  const UnitReport* report = list.FindReport(static_cast<uint32_t>(id));
  if (report == nullptr || report->visible == 0) {
    console.Print("Reports.Choose: no visible report %d", id);
    return;
  }
  uint32_t entity = 0;
  list.GetControlledEntityId(entity);
  SendGameMessage27(report->id, entity);
  console.Print("Reports.Choose: report %u sent for entity 0x%08X", report->id, entity);
}

}  // namespace

void RegisterReportConsoleCommands() {
  CConsole::RegisterCommand("Reports.Choose", "sends the choice of a visible report: Reports.Choose ID", CConsole::Get(),
                            Choose);
  CConsole::RegisterCommand("Reports.Add", "adds a report for every unit: Reports.Add TEXT_KEY [SET_TRIGGER [CINEMATIC]]",
                            CConsole::Get(), Add);
  CConsole::RegisterCommand("Reports.List", "the unit reports: id, state, visibility, text and triggers",
                            CConsole::Get(), List);
}
