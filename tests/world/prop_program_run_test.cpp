// The real program on the sample level "outpost" with OpenGL offscreen: the
// console opens the yard gate, logged state by state, and the screenshot
// of a fixed view over the yard shows the gate's board swung out of the
// gap, the fan on its mast and the grass patch in the field.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "game_test_paths.h"
#include "platform/graphics/gl/golden_image.h"
#include "platform/graphics/gl/software_gl.h"
#include "shell/program_run_support.h"

namespace {

int Channel(uint32_t pixel, int shift) { return static_cast<int>((pixel >> shift) & 0xFFu); }

TEST(PropProgramRun, AnOffscreenRunShowsTheOpenGateTheFanAndTheGrass) {
  const std::filesystem::path home =
      std::filesystem::temp_directory_path() / ("prop_shot_run_" + std::to_string(std::random_device{}()));
  ProgramRunSetup setup;
  setup.script = "1 0 insert\n";  // a pad: without one the level waits for it
  setup.frames = 240;
  setup.launch_command = "outpost";
  setup.consoles = {"Gate.Open yard_gate", "Camera.Fixed -4 9 -16 45 -25"};
  setup.arguments = "--video offscreen --screenshot props.png";
  setup.home = home;
  const ProgramRun run = RunGame("prop_shot_run", setup);
  std::vector<uint32_t> pixels;
  uint32_t width = 0, height = 0;
  std::string error;
  const bool read = platform::ReadPngFile((home / "props.png").string(), &pixels, &width, &height, &error);
  std::error_code ec;
  std::filesystem::remove_all(home, ec);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  if (run.log.find("video: offscreen") == std::string::npos) {
    if (platform::SoftwareGlRequired()) FAIL() << "no offscreen OpenGL: " << run.log;
    GTEST_SKIP() << "no offscreen OpenGL here";
  }
  ExpectStepsInOrder(run.log, {"animated prop D1EB8A29 built", "gate D1EB8A29: shut -> opening",
                               "gate D1EB8A29: opening -> open"});
  ASSERT_TRUE(read) << error;
  ASSERT_EQ(width, 640u);
  ASSERT_EQ(height, 480u);
  auto at = [&](uint32_t x, uint32_t y) { return pixels[y * width + x]; };
  // The board, swung out toward the view, is dark wood; the ground shows
  // where it stood across the gap.
  EXPECT_LT(Channel(at(60, 300), 8), 0x60) << std::hex << at(60, 300);
  EXPECT_GT(Channel(at(200, 240), 8), 0x80) << std::hex << at(200, 240);
  // The grass: green over red and blue.
  const uint32_t grass = at(270, 390);
  EXPECT_GT(Channel(grass, 8), Channel(grass, 16)) << std::hex << grass;
  EXPECT_GT(Channel(grass, 8), Channel(grass, 0)) << std::hex << grass;
  // The fan's grey mast and blades before the bunker: light pixels whose
  // red and blue are alike (the ground is olive, the bunker dark).
  int grey = 0;
  for (uint32_t y = 225; y < 295; ++y)
    for (uint32_t x = 300; x < 340; ++x) {
      const uint32_t p = at(x, y);
      const bool light = Channel(p, 16) > 0x60 && Channel(p, 8) > 0x60 && Channel(p, 0) > 0x60;
      grey += light && std::abs(Channel(p, 16) - Channel(p, 0)) < 0x20;
    }
  EXPECT_GT(grey, 10);
}

}  // namespace
