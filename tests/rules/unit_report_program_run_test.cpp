// The game program on the sample "outpost": a report for every unit with a
// radio-report cinematic ("talk") joins the list from the console; the next
// frame finds it visible to the player's soldier and announces it (game
// message 28), whose application plays the cinematic once for the player's
// unit; the console lists it as played; the HUD's report request opens the
// reporting menu, which selects it and shows its text, and the pad's BACK
// closes it again. (Choosing needs the selected leader free for the menu,
// which the idle leader is not; the choice's message is run by the
// game-message tests.)
#include <string>

#include "shell/program_run_support.h"

namespace {

TEST(UnitReportProgramRun, AnAnnouncedReportPlaysItsCinematicAndShowsInTheReportingMenu) {
  const std::string script =
      "1 0 insert\n"
      "# leave the reporting menu\n"
      "200 0 down BACK\n202 0 up BACK\n";
  const ProgramRun run = RunOutpost(
      "reports_run", script, 300,
      {"60:Reports.Add report.outpost.gate report_gate_chosen talk", "120:Reports.List", "150:HUD.Report",
       "260:Reports.List"});
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  ExpectStepsInOrder(run.log, {
                                  "report 0x609B98C8 added (id 1, sets 0x",
                                  "Reports.Add: report 1 (report.outpost.gate)",
                                  "report 0x609B98C8 (id 1) announced for entity 0x",
                                  "report 0x609B98C8 (id 1) plays its cinematic 0x",
                                  "Reports.List",
                                  "1 report(s), 1 visible, next id 1, selection -1",
                                  "report 1: played, visible, text 0x609B98C8 \"Guard at the north gate, sir.\"",
                                  "reporting overlay opened",
                                  "screen 78 ReportingUI",
                                  "reporting menu shows report 1 (text key 0x609B98C8)",
                                  "reporting overlay closed",
                                  "Reports.List",
                                  "1 report(s), 1 visible, next id 1, selection -1",
                              });
  // The cinematic had the player's unit: it was not skipped.
  EXPECT_EQ(run.log.find("(no core: skipped)"), std::string::npos);
}

}  // namespace
