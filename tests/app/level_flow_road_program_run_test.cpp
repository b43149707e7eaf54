// The program's own road on the sample data, driven by the pad script
// "road.txt" on port 1: the logos, the start screen, a new profile, the
// main menu, the play menu, the level list, the difficulty, the loading
// screen with the level's intro movie, the level with its HUD, the pause
// menu, the mission's end (a console command) with its ending movie
// and the scores, whose continue goes through "shell.pak" back to the front
// end's play menu with the main campaign's next level, "range", which plays
// and is left through the pause menu's quit and its question, and the main
// menu's quit ending the run with status 0. Every screen shown is pictured.
#include <gtest/gtest.h>

#include "shell/program_run_support.h"
#include "game_test_paths.h"

namespace {

TEST(LevelFlowRoadProgramRun, APadGoesFromTheLogosIntoTheLevelAndBackTwiceThenQuits) {
  // No frame limit: the main menu's quit ends the run.
  ProgramRunSetup setup;
  setup.script_path = GAME_TEST_BINARY_DIR "/data/road.txt";
  setup.consoles = {"500:Mission.End victory"};
  setup.screen_shots = true;
  const ProgramRun run = RunGame("road_run", setup);
  const std::string& log = run.log;
  ASSERT_TRUE(run.exited_cleanly) << log;

  const std::vector<const char*> steps = {
      "screen 6 NURLogoUI",
      "screen 7 CaldrithLogoUI",
      "screen 170 ConsoleStartMenuUI",
      "start pressed on controller 1",
      "screen 9 ProfileSelectionUI",
      "profile KVL created",
      "screen 19 MainMenuUI",
      "screen 42 PlayMenuUI",
      "front-end bank: campaign",
      "screen 50 RestartUI",
      "screen 44 DifficultyUI",
      "difficulty 2 chosen",
      "screen 58 LevelLoadingUI",
      "state Game entered",
      "level 'outpost' initialised",
      "level movie D:\\Video\\OutpostIntro.vid requested",
      "screen 59 MovieUI",
      "intro movie over: the level starts",
      "screen 61",
      "level paused",
      "screen 62 PauseMenuUI",
      "level resumed",
      "level movie D:\\Video\\OutpostEnding.vid requested",
      "screen 60 MovieUI",
      "mission over: the scores are shown",
      "screen 80 ScoreOverviewUI",
      "shell.pak requested",
      "screen 84 LevelLoadingUI",
      "level left for the front end",
      "state Shell entered",
      "screen 42 PlayMenuUI",
      "front-end bank: campaign A3945D54, level 1",
      "screen 58 LevelLoadingUI",
      "level range, difficulty 2",
      "state Game entered",
      "level 'range' initialised",
      "screen 61",
      "level paused",
      "screen 62 PauseMenuUI",
      "screen 137 QuitConfirmUI",
      "shell.pak requested",
      "level quit for the front end",
      "screen 84 LevelLoadingUI",
      "level left for the front end",
      "state Shell entered",
      "screen 19 MainMenuUI",
      "main menu: quit",
  };
  ExpectStepsInOrder(log, steps);
  // The level was left once by its mission's end and once by the quit.
  EXPECT_EQ(CountInLog(log, "screen 80 ScoreOverviewUI"), 1u) << log;
  EXPECT_EQ(CountInLog(log, "state Game entered"), 2u) << log;
  // The outpost's intro once; the range has none.
  EXPECT_EQ(CountInLog(log, "level movie D:\\Video\\OutpostIntro.vid requested"), 1u) << log;
  // One picture per screen shown for more than a frame.
  EXPECT_EQ(run.pictures, CountInLog(log, "pictured in")) << log;
  EXPECT_GE(run.pictures, 14u) << log;
  // The level's own screens are pictured too: play, pause and the scores.
  for (const char* screen : {"screen 61 pictured in", "screen 62 pictured in", "screen 80 pictured in"})
    EXPECT_NE(log.find(screen), std::string::npos) << screen << "\n" << log;
}

}  // namespace
