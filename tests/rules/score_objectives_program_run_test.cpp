// The game program on the sample "outpost": the player opens the objectives
// from the pause menu (the screen names the mission's objectives), goes back
// to play, and the mission is then won; the score overview's statistics
// block names the scored objectives by the keeper's own texts ("The yard",
// "The guard"), not by the texts the objectives screen left bound.
#include <string>

#include "shell/program_run_support.h"

namespace {

TEST(ScoreObjectivesProgramRun, TheScoresNameTheirObjectivesAfterTheObjectivesScreen) {
  const std::string script = ObjectivesFromPauseScript() + "# back to play\n150 0 down BACK\n152 0 up BACK\n";
  const ProgramRun run = RunOutpost("score_objectives_run", script, 320, {"220:Mission.End victory"});
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  ExpectStepsInOrder(run.log, {
                                  "screen 79 ObjectivesUI",
                                  "objectives overlay closed",
                                  "mission over: won",
                                  "screen 80 ScoreOverviewUI",
                                  "score statistics: ",
                                  "score objectives: 1 \"The yard\" 100 point(s), 2 \"The guard\" 200 point(s)",
                              });
}

}  // namespace
