// The game program on the sample level "range": the squad's supply drop is
// put out from the console ("Trigger.Set range_casevac_on"), is listed with
// the supply crate, marks its ground with a decal, and the HUD spins the
// supplies icon over it once the markers have risen; the view is turned to
// the crate from five metres south of it and the run ends in a screenshot,
// which shows the decal's orange ring on the ground round the crate and the
// amber icon above it.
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

// The number of the decal the drop's line of "Casevac.Drops" names (-1 when
// none or no line).
int DecalOfFirstDrop(const std::string& log) {
  const size_t line = log.find("casevac drop 0: ");
  if (line == std::string::npos) return -1;
  const size_t decal = log.find(", decal ", line);
  if (decal == std::string::npos) return -1;
  return std::stoi(log.substr(decal + 8));
}

// Pixels of the picture inside the box whose colour passes the test.
template <typename Test>
size_t CountPixels(const std::vector<uint32_t>& pixels, uint32_t width, uint32_t x0, uint32_t y0, uint32_t x1,
                   uint32_t y1, Test test) {
  size_t count = 0;
  for (uint32_t y = y0; y < y1; ++y) {
    for (uint32_t x = x0; x < x1; ++x) {
      const uint32_t p = pixels[y * width + x];
      count += test((p >> 16) & 0xFFu, (p >> 8) & 0xFFu, p & 0xFFu) ? 1 : 0;
    }
  }
  return count;
}

TEST(CasevacDropProgramRun, TheRangesSupplyDropShowsItsSpinningIconAndDecal) {
  const std::filesystem::path home =
      std::filesystem::temp_directory_path() / ("casevac_drop_run_" + std::to_string(std::random_device{}()));
  ProgramRunSetup setup;
  setup.script = "1 0 insert\n";  // a pad: without one the level waits for it
  setup.frames = 300;
  setup.launch_command = "range";
  setup.consoles = {"30:Casevac.Drops", "60:Trigger.Set range_casevac_on 1",
                    "120:Camera.Fixed -9 2.2 -20 90 0", "290:Casevac.Drops"};
  setup.arguments = "--video offscreen --screenshot casevac_drop.png";
  setup.home = home;
  const ProgramRun run = RunGame("casevac_drop_run", setup);
  std::vector<uint32_t> pixels;
  uint32_t width = 0, height = 0;
  std::string error;
  const bool read =
      platform::ReadPngFile((home / "casevac_drop.png").string(), &pixels, &width, &height, &error);
  std::error_code ec;
  std::filesystem::remove_all(home, ec);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  // Before the trigger no drop; then the behaviour lists its drop at the
  // crate, which shows the supplies icon; the markers have risen, spin and
  // one is drawn.
  ExpectStepsInOrder(
      run.log,
      {"0 casualty-evacuation drops", "casevac markers: 3 of 3 icons", "casevac drop 0x",
       ": drop 0 of faction", "1 casualty-evacuation drops", "casevac drop 0: faction", "active, uses 1",
       "ammo 0:90 4:4, icon UI_Casevac_Ammo", "casevac markers: 3 of 3 icons, risen 1", "1 drawn"});
  EXPECT_GE(DecalOfFirstDrop(run.log), 0) << run.log;
  EXPECT_EQ(run.log.find("the level has no \"UI_Casevac"), std::string::npos) << run.log;
  if (run.log.find("video: offscreen") == std::string::npos) {
    if (platform::SoftwareGlRequired()) FAIL() << "no offscreen OpenGL: " << run.log;
    GTEST_SKIP() << "no offscreen OpenGL here";
  }
  ASSERT_TRUE(read) << error;
  ASSERT_EQ(width, 640u);
  ASSERT_EQ(height, 480u);
  // The decal's ring lies on the ground in the lower middle of the view;
  // the plain ground is a pale brown, nothing else there is orange.
  const size_t ring = CountPixels(pixels, width, 180, 330, 470, 480, [](uint32_t r, uint32_t g, uint32_t b) {
    return r > 190 && b < 90 && g + 40 < r && g > 80;
  });
  EXPECT_GT(ring, 4000u);
  // The amber plate of the supplies icon above the crate, turning about the
  // vertical.
  const size_t icon = CountPixels(pixels, width, 280, 245, 360, 320, [](uint32_t r, uint32_t g, uint32_t b) {
    return r > 190 && g > 150 && b < 120;
  });
  EXPECT_GT(icon, 30u);
}

}  // namespace
