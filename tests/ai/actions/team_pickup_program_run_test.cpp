// The game program on the sample level "outpost": a soldier of Alpha is
// downed from the console, and Alpha, ordered onto him through the game
// messages ("AI.Recover"), picks a carrier, walks him to his side of the
// casualty with the team in a ring round him, and the carrier lifts him onto
// his shoulders. The run is drawn offscreen and ends in a screenshot.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "game_test_paths.h"
#include "platform/graphics/gl/golden_image.h"
#include "platform/graphics/gl/software_gl.h"
#include "shell/program_run_support.h"

namespace {

TEST(TeamPickupProgramRun, AlphaOrderedOntoADownedSoldierLiftsAndCarriesHim) {
  const std::filesystem::path home =
      std::filesystem::temp_directory_path() / ("team_pickup_run_" + std::to_string(std::random_device{}()));
  ProgramRunSetup setup;
  setup.frames = 1200;
  setup.launch_command = "outpost";
  setup.consoles = {"300:AI.Health soldier_c 2", "480:AI.Recover Alpha soldier_c"};
  setup.arguments = "--video offscreen --screenshot carry.png";
  setup.home = home;
  const ProgramRun run = RunGame("team_pickup_run", setup);
  std::vector<uint32_t> pixels;
  uint32_t width = 0, height = 0;
  std::string error;
  const bool read = platform::ReadPngFile((home / "carry.png").string(), &pixels, &width, &height, &error);
  std::error_code ec;
  std::filesystem::remove_all(home, ec);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  // The order travels as a game message, the pickup is queued for Alpha,
  // its carrier goes to his side, lifts the casualty and carries him.
  ExpectStepsInOrder(run.log, {"AI.Health: soldier", "AI.Recover: order for team 59D598FC", "move order: team 59D598FC",
                               "pickup: team 59D598FC picks carrier", "pickup: team 59D598FC moves to the casualty",
                               "lifts casualty", "carries casualty", "pickup over"});
  EXPECT_EQ(run.log.find("stand-in: CAITeamPickupAction"), std::string::npos) << run.log;
  if (run.log.find("video: offscreen") == std::string::npos) {
    if (platform::SoftwareGlRequired()) FAIL() << "no offscreen OpenGL: " << run.log;
    GTEST_SKIP() << "no offscreen OpenGL here";
  }
  ASSERT_TRUE(read) << error;
  ASSERT_EQ(width, 640u);
  size_t differing = 0;
  for (uint32_t p : pixels) differing += (p & 0xFFFFFFu) != (pixels[0] & 0xFFFFFFu);
  EXPECT_GT(differing, pixels.size() / 4);
}

}  // namespace
