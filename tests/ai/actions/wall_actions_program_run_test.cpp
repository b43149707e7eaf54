// The game program on the sample level "outpost": from the console one of
// Alpha's soldiers shuffles along the yard's wall to a place, then Alpha
// re-forms along the wall by its leader; each member's shuffle waits for the
// one before, follows the wall to his new place, and the reform ends once
// they all stand there.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

#include "game_test_paths.h"
#include "shell/program_run_support.h"

namespace {

TEST(WallActionsProgramRun, AShuffleAndAReformAlongTheYardWall) {
  const std::filesystem::path home =
      std::filesystem::temp_directory_path() / ("wall_actions_run_" + std::to_string(std::random_device{}()));
  ProgramRunSetup setup;
  setup.frames = 700;
  setup.launch_command = "outpost";
  setup.consoles = {"60:AI.Queue soldier_c CAITeamShuffleAction -12 0 -5",
                    "62:AI.Queue soldier_b CAITeamReformAction -11 0 -4"};
  setup.arguments = "--verbose";
  setup.home = home;
  const ProgramRun run = RunGame("wall_actions_run", setup);
  std::error_code ec;
  std::filesystem::remove_all(home, ec);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  ExpectStepsInOrder(run.log, {"queued CAITeamShuffleAction", "follows the wall to (-12.00, 0.00, -5.00)",
                               "re-forms along wall", "queued CAITeamReformAction", "of its team",
                               "goes along wall", "ends at (-12.00, 0.00, -5.00)",
                               "reform: team", "is over (result 0)"});
  // Every member the reform moves ends at his place.
  for (const char* place : {"(-13.00, 0.00, -4.00)", "(-11.00, 0.00, -4.00)"})
    EXPECT_NE(run.log.find(std::string("ends at ") + place), std::string::npos) << place << "\n" << run.log;
  EXPECT_EQ(run.log.find("stand-in: CAITeamShuffleAction"), std::string::npos);
  EXPECT_EQ(run.log.find("stand-in: CAITeamReformAction"), std::string::npos);
  EXPECT_EQ(run.log.find("stand-in: CAISoldierWallHugAction"), std::string::npos);
}

}  // namespace
