// The program's own run of the in-level screens on the sample data: the
// level "outpost" loads once with the menu layout from its package and its
// loading screen hands over to play; START opens the pause menu, START
// again resumes through the paused view; the console's "Mission.End
// victory" opens the score overview, and START there returns to the front
// end's play menu, which offers the main campaign's next level.
#include "program_run_support.h"

namespace {

TEST(LevelMenusProgramRun, PauseResumeAndTheScoresOfAWonMissionLeadBackToTheFrontEnd) {
  const ProgramRun run = RunOutpost("level_menus_run",
                                    "1 0 insert\n"
                                    "# pause, then resume from the pause menu\n"
                                    "40 0 down START\n42 0 up START\n"
                                    "100 0 down START\n102 0 up START\n"
                                    "# the score overview: continue\n"
                                    "300 0 down START\n302 0 up START\n",
                                    420, {"200:Mission.End victory"});
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  const std::string& log = run.log;
  ExpectStepsInOrder(log, {
                              "screen 58 LevelLoadingUI", "screen 61",        "level paused",     "screen 62 PauseMenuUI",
                              "screen 63 PauseMenuUI",    "level resumed",    "screen 61",        "mission over: the scores are shown",
                              "screen 80 ScoreOverviewUI", "scores left: mission won", "screen 84 LevelLoadingUI", "state Shell entered",
                              "screen 42 PlayMenuUI",
                          });
  // The start command loads the level once: its loading page in the level
  // starts no second load.
  EXPECT_EQ(log.find("state Game entered", log.find("state Game entered") + 1), std::string::npos) << log;
}

}  // namespace
