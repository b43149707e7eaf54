// The game program on the sample level "outpost": from the console the
// player's team Alpha plays one clip together; each idle member plays it
// as a child of the team's action, which ends once they all have.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>

#include "core/text/crc_string.h"
#include "game_test_paths.h"
#include "shell/program_run_support.h"

namespace {

TEST(TeamAnimProgramRun, AlphaPlaysOneClipTogether) {
  const std::filesystem::path home =
      std::filesystem::temp_directory_path() / ("team_anim_run_" + std::to_string(std::random_device{}()));
  ProgramRunSetup setup;
  setup.frames = 400;
  setup.launch_command = "outpost";
  setup.consoles = {"60:AI.Queue soldier_b CAITeamAnimAction sld1_std_toStd_S_CW", "62:AI.Actions soldier_b"};
  setup.arguments = "--verbose";
  setup.home = home;
  const ProgramRun run = RunGame("team_anim_run", setup);
  std::error_code ec;
  std::filesystem::remove_all(home, ec);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  ExpectStepsInOrder(run.log, {"AI.Queue: unit", "queued CAITeamAnimAction", "of its team", "team anim: unit",
                               "plays clip", "team anim: team", "AI.Actions: unit", "CAISoldierAnimAction state",
                               "team anim: team", "is over (result 0)"});
  // At least two members were idle, and each plays the clip.
  char clip[16];
  std::snprintf(clip, sizeof clip, "%08X", CrcStringConst("sld1_std_toStd_S_CW"));
  size_t queued = 0;
  size_t playing = 0;
  std::istringstream lines(run.log);
  for (std::string line; std::getline(lines, line);) {
    queued += line.find("team anim: unit") != std::string::npos && line.find("plays clip") != std::string::npos;
    playing += line.find(std::string("plays action clip ") + clip + " (playing)") != std::string::npos;
  }
  EXPECT_GE(queued, 2u) << run.log;
  EXPECT_EQ(playing, queued) << run.log;
  EXPECT_EQ(run.log.find("stand-in: CAITeamAnimAction"), std::string::npos) << run.log;
}

}  // namespace
