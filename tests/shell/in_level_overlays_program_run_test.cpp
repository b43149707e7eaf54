// The program's own run of the overlays a level opens over the game, on the
// sample "outpost" with an objective added: the pause menu's objectives
// item shows it; the HUD's report request, a hint popup and the HUD's maps
// open their screens, and each closes back to play.
#include <string>

#include "program_run_support.h"

namespace {

TEST(InLevelOverlaysProgramRun, PauseLeadsToTheObjectivesAndEachRequestOpensItsOverlay) {
  std::string script = ObjectivesFromPauseScript();
  script +=
      "# leave the objectives, then the reports\n"
      "150 0 down BACK\n152 0 up BACK\n"
      "225 0 down BACK\n227 0 up BACK\n";
  const ProgramRun run = RunOutpost(
      "overlays_run", script, 400,
      {"30:Objective.Add outpost.objective.1", "180:HUD.Report", "250:Hint.Show outpost.objective.2 hint_a none hint_b",
       "280:Hint.Show", "300:HUD.SpawnPoint north_gate icon_a icon_b icon_c", "301:HUD.Map spawn", "330:HUD.Map close",
       "350:HUD.Map radar"});
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  ExpectStepsInOrder(run.log, {
                                  "screen 62 PauseMenuUI",
                                  "objectives asked for from the pause menu",
                                  "screen 63 PauseMenuUI",
                                  "objectives overlay opened",
                                  "screen 79 ObjectivesUI",
                                  "objectives overlay shows objective 0",
                                  "objectives overlay closed",
                                  "screen 61",
                                  "reporting overlay opened",
                                  "screen 78 ReportingUI",
                                  "reporting overlay closed",
                                  "screen 61",
                                  "hint opened",
                                  "screen 77 HintUI",
                                  "hint overlay: 1 image(s)",
                                  "hint closed",
                                  "screen 61",
                                  "spawn map screen opened",
                                  "screen 86 SpawnMapUI",
                                  "spawn map shows 3 unit icon(s)",
                                  "screen 61",
                                  "radar map screen opened",
                                  "screen 85 RadarMapUI",
                              });
}

}  // namespace
