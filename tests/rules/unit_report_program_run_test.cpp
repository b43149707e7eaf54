// The game program on the sample "outpost": the yard's report waits for a
// fire team to enter the yard; the first fire team's report of the gate
// joins the reporting menu when its timer fires; the console lists both;
// the HUD's report request opens the menu, which selects the gate's report
// and shows its text, and the pad's BACK closes it again. (Choosing needs
// the selected leader free for the menu, which the idle leader is not; the
// choice's message is run by the game-message tests.)
#include <string>

#include "shell/program_run_support.h"

namespace {

TEST(UnitReportProgramRun, AReportOfferedOnItsTriggerShowsInTheReportingMenu) {
  const std::string script =
      "1 0 insert\n"
      "# leave the reporting menu\n"
      "200 0 down BACK\n202 0 up BACK\n";
  const ProgramRun run =
      RunOutpost("reports_run", script, 300, {"120:Reports.List", "150:HUD.Report", "260:Reports.List"});
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  ExpectStepsInOrder(run.log, {
                                  "report 0x4F9DEBAC added (id 1, sets 0x55FB1410, team entry)",
                                  "report 0x609B98C8 added (id 2, sets 0x461689C2)",
                                  "Reports.List",
                                  "2 report(s), 1 visible, next id 2, selection -1",
                                  "report 1: played, hidden, text 0x4F9DEBAC \"The yard is clear.\"",
                                  "report 2: played, visible, text 0x609B98C8 \"Guard at the north gate, sir.\"",
                                  "reporting overlay opened",
                                  "screen 78 ReportingUI",
                                  "reporting menu shows report 2 (text key 0x609B98C8)",
                                  "reporting overlay closed",
                                  "Reports.List",
                                  "2 report(s), 1 visible, next id 2, selection -1",
                              });
}

}  // namespace
