// The real program with OpenGL offscreen: the console's "UI.Gallery" shows
// the widget gallery over the front end and the screenshot shows the page:
// its bound texts, the lines and the keyboard. (The front end's own screens
// take the pad's presses; typing on a page's keyboard through the pad runs
// in the menu program run and the widgets' shell tests.)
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

TEST(WidgetGalleryProgramRun, TheConsoleShowsTheGalleryAndTheScreenshotHoldsIt) {
  const std::filesystem::path home =
      std::filesystem::temp_directory_path() / ("gallery_run_" + std::to_string(std::random_device{}()));
  ProgramRunSetup setup;
  setup.script = "1 0 insert\n";
  setup.frames = 160;
  setup.consoles = {"60:UI.Gallery"};
  setup.arguments = "--video offscreen --screenshot gallery.png";
  setup.home = home;
  const ProgramRun run = RunGame("gallery_run", setup);
  std::vector<uint32_t> pixels;
  uint32_t width = 0, height = 0;
  std::string error;
  const bool read = platform::ReadPngFile((home / "gallery.png").string(), &pixels, &width, &height, &error);
  std::error_code ec;
  std::filesystem::remove_all(home, ec);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  if (run.log.find("video: offscreen") == std::string::npos) {
    if (platform::SoftwareGlRequired()) FAIL() << "no offscreen OpenGL: " << run.log;
    GTEST_SKIP() << "no offscreen OpenGL here";
  }
  ExpectStepsInOrder(run.log,
                     {"UI.Gallery: the widget gallery is shown", "screenshot written to gallery.png"});
  ASSERT_TRUE(read) << error;
  ASSERT_EQ(width, 640u);
  ASSERT_EQ(height, 480u);
  auto light = [&](uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
    size_t n = 0;
    for (uint32_t y = y0; y < y1; ++y)
      for (uint32_t x = x0; x < x1; ++x) n += (pixels[y * width + x] & 0xC0C0C0u) == 0xC0C0C0u;
    return n;
  };
  // Each of the six bound texts' rows (x 24 to 180, from y 60, 22 apart).
  for (uint32_t row = 0; row < 6; ++row) EXPECT_GT(light(24, 60 + row * 22, 180, 78 + row * 22), 10u) << row;
  // The keyboard's key labels.
  EXPECT_GT(light(145, 284, 495, 464), 200u);
}

}  // namespace
