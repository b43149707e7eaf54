// The score keeper across two levels on the program's own road ("road.txt"):
// in "outpost" a soldier of the player's squad is killed (the console's
// wound command), which the log and the Allies' statistics hold; the
// mission's end shows the score screens, their continue goes back to the
// front end, and the next level, "range", starts with an empty log, cleared
// statistics and its own mission clock. The run is under the sanitizers:
// nothing the screens or the next level read points into the freed level.
#include <gtest/gtest.h>

#include "game_test_paths.h"
#include "shell/program_run_support.h"

namespace {

TEST(ScoreLifetimeProgramRun, TheNextLevelStartsWithAnEmptyLogAndClearedStatistics) {
  ProgramRunSetup setup;
  setup.script_path = GAME_TEST_BINARY_DIR "/data/road.txt";
  setup.consoles = {"400:Char.Wound 4 soldier_b", "480:Score.Stats", "480:Score.Log", "500:Mission.End victory",
                    "800:Score.Stats", "800:Score.Log"};
  const ProgramRun run = RunGame("score_lifetime_run", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  ExpectStepsInOrder(run.log, {
                                  "level 'outpost' initialised",
                                  "score: action 1: ",
                                  "Score.Stats: faction 0xE531A8FF total",
                                  "Score.Stats:   RECEIVED_CASUALTY 1",
                                  "Score.Log: 1 action(s)",
                                  "mission over: won",
                                  "screen 80 ScoreOverviewUI",
                                  "score statistics: ",
                                  "level left for the front end",
                                  "level 'range' initialised",
                                  "Score.Stats: faction 0xE531A8FF total 0",
                                  "Score.Log: 0 action(s)",
                                  "level quit for the front end",
                              });
  // The second level's statistics hold nothing of the first's.
  const size_t range = run.log.find("level 'range' initialised");
  ASSERT_NE(range, std::string::npos);
  EXPECT_EQ(run.log.find("Score.Stats:   RECEIVED_CASUALTY", range), std::string::npos) << run.log.substr(range);
  EXPECT_NE(run.log.find("Score.Stats: PLAYER_NUMBER_OF_MOVES 0, ", range), std::string::npos);
}

}  // namespace
