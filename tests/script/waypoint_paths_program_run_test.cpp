// The game program on the sample level "range": the level's waypoint paths
// (the firing lane, the path whose links cross back and the drills' paths)
// are read from the level file, and "Script.DrawPaths" draws their links in
// the frames that follow; the run ends in a screenshot.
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

TEST(WaypointPathsProgramRun, TheRangesPathsAreDrawnOnRequest) {
  const std::filesystem::path home =
      std::filesystem::temp_directory_path() / ("waypoint_paths_run_" + std::to_string(std::random_device{}()));
  ProgramRunSetup setup;
  setup.frames = 200;
  setup.launch_command = "range";
  setup.consoles = {"100:Script.DrawPaths 1"};
  setup.arguments = "--video offscreen --screenshot paths.png";
  setup.home = home;
  const ProgramRun run = RunGame("waypoint_paths_run", setup);
  std::error_code ec;
  std::vector<uint32_t> pixels;
  uint32_t width = 0, height = 0;
  std::string error;
  const bool read = platform::ReadPngFile((home / "paths.png").string(), &pixels, &width, &height, &error);
  std::filesystem::remove_all(home, ec);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  EXPECT_EQ(run.log.find("waypoint path record"), std::string::npos) << run.log;
  // Eight paths: the gate node's one link, the lane's two and the crossing
  // path's four; the idle drill's circuit (four links, closed), its way out
  // (one) and its one-point spot (none); the path drill's way along the low
  // wall (two); the armoured vehicle's road (two).
  ExpectStepsInOrder(run.log, {"Script.DrawPaths: waypoint paths drawn", "waypoint paths: 8 paths drawn in 16 lines"});
  if (run.log.find("video: offscreen") == std::string::npos) {
    if (platform::SoftwareGlRequired()) FAIL() << "no offscreen OpenGL: " << run.log;
    GTEST_SKIP() << "no offscreen OpenGL here";
  }
  ASSERT_TRUE(read) << error;
  EXPECT_EQ(width, 640u);
}

}  // namespace
