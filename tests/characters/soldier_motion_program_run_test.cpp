// The real program on the sample level "outpost": the console spawns the
// figure, kneels it and walks it 6 along x; the verbose log names the table
// build, each queued clip and the walk plan, Char.Info at the end finds it
// kneeling where the path ends, and the offscreen screenshot is taken.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "game_test_paths.h"
#include "platform/graphics/gl/golden_image.h"
#include "platform/graphics/gl/software_gl.h"
#include "shell/program_run_support.h"

namespace {

// The x and z of the point "(x, y, z)" that follows the first `marker`
// from `from` on; false when none.
bool ReadPoint(const std::string& log, const std::string& marker, size_t from, float* x, float* z) {
  const size_t at = log.find(marker, from);
  if (at == std::string::npos) return false;
  float y = 0.0f;
  return std::sscanf(log.c_str() + at + marker.size(), "(%f, %f, %f)", x, &y, z) == 3;
}

TEST(SoldierMotionProgramRun, TheFigureKneelsAndWalksItsPathInTheProgramAndIsPictured) {
  const std::filesystem::path home =
      std::filesystem::temp_directory_path() / ("soldier_walk_run_" + std::to_string(std::random_device{}()));
  ProgramRunSetup setup;
  setup.script = "1 0 insert\n";  // a pad: without one the level waits for it
  setup.frames = 360;
  setup.launch_command = "outpost";
  setup.consoles = {"Char.Spawn", "Char.Pose 2", "Char.Walk 6 0", "350:Char.Info"};
  setup.arguments = "--video offscreen --screenshot walk.png";
  setup.home = home;
  const ProgramRun run = RunGame("soldier_walk_run", setup);
  std::vector<uint32_t> pixels;
  uint32_t width = 0, height = 0;
  std::string error;
  const bool read = platform::ReadPngFile((home / "walk.png").string(), &pixels, &width, &height, &error);
  std::error_code ec;
  std::filesystem::remove_all(home, ec);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  // The tables built once, the kneel and the walk queued by clip name, the
  // walk planned and ended.
  ExpectStepsInOrder(run.log,
                     {"soldier pose graph built: 139 own cells", "Char.Spawn: soldier at",
                      "queued kind 1, pose 2: sld1_std_toKnl_N", "soldier walk start: pose 2, kind 0",
                      "half-cycles planned", "soldier walk stop: pose 2"});
  float x0 = 0.0f, z0 = 0.0f;
  ASSERT_TRUE(ReadPoint(run.log, "Char.Spawn: soldier at ", 0, &x0, &z0)) << run.log;
  // Char.Info: the figure (the last character) kneels at the path's end.
  const size_t info = run.log.rfind("soldier: pose IDLE_KNL at ");
  ASSERT_NE(info, std::string::npos) << run.log;
  float x1 = 0.0f, z1 = 0.0f;
  ASSERT_TRUE(ReadPoint(run.log, "soldier: pose IDLE_KNL at ", info, &x1, &z1)) << run.log;
  EXPECT_NEAR(x1, x0 + 6.0f, 0.1f);
  EXPECT_NEAR(z1, z0, 0.1f);
  if (run.log.find("video: offscreen") == std::string::npos) {
    if (platform::SoftwareGlRequired()) FAIL() << "no offscreen OpenGL: " << run.log;
    GTEST_SKIP() << "no offscreen OpenGL here";
  }
  ASSERT_TRUE(read) << error;
  ASSERT_EQ(width, 640u);
  ASSERT_EQ(height, 480u);
  // A drawn level: not one flat colour.
  size_t differing = 0;
  for (uint32_t p : pixels) differing += (p & 0xFFFFFFu) != (pixels[0] & 0xFFFFFFu);
  EXPECT_GT(differing, pixels.size() / 4);
}

}  // namespace
