// The real program on "range" drawn by the OpenGL backend offscreen, with
// and without the console's Sky.Storm: the storm's programs are drawn (no
// draw refused), and its haze covers the picture: most pixels change, and
// the upper picture (the sky and the far ground) turns from the sky's pale
// blue to the dust's warm haze.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "game_test_paths.h"
#include "shell/program_run_picture.h"

namespace {

int StormChannel(uint32_t pixel, int shift) { return static_cast<int>((pixel >> shift) & 0xFFu); }

class GlStormProgramRun : public ::testing::Test {
 protected:
  // Runs range offscreen for 60 frames; false (skipped) without offscreen
  // OpenGL.
  bool Run(const std::string& name, bool storm, ProgramRun* run, RunPicture* picture) {
    ProgramRunSetup setup;
    setup.frames = 60;
    setup.launch_command = "range";
    if (storm) setup.consoles = {"30:Sky.Storm on"};
    return RunToPicture(name, setup, "storm.png", run, picture);
  }
};

TEST_F(GlStormProgramRun, TheStormsHazeCoversTheRange) {
  ProgramRun with_run, without_run;
  RunPicture with, without;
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
  // The upper third (the sky and the far ground): the pale blue sky without
  // the storm, the dust's warm haze (red over blue) with it.
  int warm_with = 0, warm_without = 0;
  for (uint32_t y = 0; y < 160; ++y)
    for (uint32_t x = 0; x < 640; ++x) {
      const uint32_t with_pixel = with.pixels[y * 640 + x], without_pixel = without.pixels[y * 640 + x];
      warm_with += StormChannel(with_pixel, 16) > StormChannel(with_pixel, 0);
      warm_without += StormChannel(without_pixel, 16) > StormChannel(without_pixel, 0);
    }
  const int upper = 640 * 160;
  EXPECT_GT(warm_with, upper * 9 / 10) << warm_with << " of " << upper;
  EXPECT_LT(warm_without, upper / 10) << warm_without << " of " << upper;
}

}  // namespace
