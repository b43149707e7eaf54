// The game program on the sample "outpost": the player opens the objectives
// from the pause menu (the screen names the mission's objectives), goes back
// to play, and the mission is then won; the score overview's statistics
// block names the scored objectives by the keeper's own texts ("The yard",
// "The guard"), not by the texts the objectives screen left bound.
#include <string>

#include "shell/program_run_support.h"

namespace {

TEST(ScoreObjectivesProgramRun, TheScoresNameTheirObjectivesAfterTheObjectivesScreen) {
  std::string script = "1 0 insert\n# pause, down to the objectives item, choose it\n40 0 down START\n42 0 up START\n";
  // Presses while an overlay slides in are not taken.
  for (int frame = 70; frame <= 100; frame += 6)
    script += std::to_string(frame) + " 0 down DOWN\n" + std::to_string(frame + 2) + " 0 up DOWN\n";
  script +=
      "115 0 down ACTION\n117 0 up ACTION\n"
      "# back to play\n"
      "150 0 down BACK\n152 0 up BACK\n";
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
