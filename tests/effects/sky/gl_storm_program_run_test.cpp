// The real program on "range" drawn by the OpenGL backend offscreen, with
// and without the console's Sky.Storm: the storm's programs are drawn (no
// draw refused), and its haze covers the picture: most pixels change, and
// the upper picture (the sky and the far ground) moves toward the range's
// storm colour.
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

struct StormPicture {
  std::vector<uint32_t> pixels;
  uint32_t width = 0, height = 0;
};

int StormChannel(uint32_t pixel, int shift) { return static_cast<int>((pixel >> shift) & 0xFFu); }

// The distance of a pixel's colour from the range's storm colour
// (196, 150, 92), summed over the channels.
int FromStormColour(uint32_t pixel) {
  return std::abs(StormChannel(pixel, 16) - 196) + std::abs(StormChannel(pixel, 8) - 150) +
         std::abs(StormChannel(pixel, 0) - 92);
}

class GlStormProgramRun : public ::testing::Test {
 protected:
  // Runs range offscreen for 60 frames; false (skipped) without offscreen
  // OpenGL.
  bool Run(const std::string& name, bool storm, ProgramRun* run, StormPicture* picture) {
    const std::filesystem::path home =
        std::filesystem::temp_directory_path() / (name + "_" + std::to_string(std::random_device{}()));
    ProgramRunSetup setup;
    setup.home = home;
    setup.frames = 60;
    setup.launch_command = "range";
    if (storm) setup.consoles = {"30:Sky.Storm on"};
    setup.arguments = "--video offscreen --screenshot storm.png";
    *run = RunGame(name, setup);
    std::string error;
    const bool read = platform::ReadPngFile((home / "storm.png").string(), &picture->pixels, &picture->width,
                                            &picture->height, &error);
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
    EXPECT_TRUE(run->exited_cleanly) << run->log;
    if (run->log.find("video: offscreen") == std::string::npos) {
      if (platform::SoftwareGlRequired()) ADD_FAILURE() << "no offscreen OpenGL: " << run->log;
      return false;
    }
    EXPECT_TRUE(read) << error;
    return read && picture->width == 640u && picture->height == 480u;
  }
};

TEST_F(GlStormProgramRun, TheStormsHazeCoversTheRange) {
  ProgramRun with_run, without_run;
  StormPicture with, without;
  if (!Run("gl_storm_run", true, &with_run, &with)) GTEST_SKIP() << "no offscreen OpenGL here";
  ASSERT_TRUE(Run("gl_calm_run", false, &without_run, &without));
  EXPECT_NE(with_run.log.find("storm on"), std::string::npos) << with_run.log;
  for (const ProgramRun* run : {&with_run, &without_run}) {
    EXPECT_EQ(run->log.find("cannot be drawn with"), std::string::npos) << run->log;
    EXPECT_EQ(run->log.find("no OpenGL implementation"), std::string::npos) << run->log;
  }
  int changed = 0;
  for (size_t i = 0; i < with.pixels.size(); ++i) changed += (with.pixels[i] & 0xFFFFFFu) != (without.pixels[i] & 0xFFFFFFu);
  EXPECT_GT(changed, static_cast<int>(with.pixels.size() / 2)) << changed;
  // The upper third: nearer the storm colour with the storm than without.
  long long with_distance = 0, without_distance = 0;
  for (uint32_t y = 0; y < 160; ++y)
    for (uint32_t x = 0; x < 640; ++x) {
      with_distance += FromStormColour(with.pixels[y * 640 + x]);
      without_distance += FromStormColour(without.pixels[y * 640 + x]);
    }
  EXPECT_LT(with_distance * 2, without_distance) << with_distance << " against " << without_distance;
}

}  // namespace
