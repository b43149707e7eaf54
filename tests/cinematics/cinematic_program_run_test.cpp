// The real program on the sample level "outpost": the level start reads
// "Cinematics\outpost.CIN" and "common.CIN", "Cinematic.List" prints both
// directories, an exclusive cinematic started from the console closes the
// letterbox over the picture, and an enemy's death is shown by the kill
// cam in slow motion before the clock comes back.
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

const char kCinematicRunPad[] = "1 0 insert\n";

// Whether every pixel of rows [from, to) is black.
bool CinematicRowsBlack(const std::vector<uint32_t>& pixels, uint32_t width, uint32_t from, uint32_t to) {
  for (uint32_t y = from; y < to; ++y)
    for (uint32_t x = 0; x < width; ++x)
      if ((pixels[y * width + x] & 0xFFFFFFu) > 0x080808u) return false;
  return true;
}

TEST(CinematicProgramRun, AnExclusiveCinematicClosesTheLetterboxOverTheOutpost) {
  const std::filesystem::path home =
      std::filesystem::temp_directory_path() / ("cinematic_letterbox_" + std::to_string(std::random_device{}()));
  ProgramRunSetup setup;
  setup.script = kCinematicRunPad;
  setup.frames = 128;
  setup.launch_command = "outpost";
  setup.consoles = {"100:Cinematic.List", "120:Cinematic.Start intro exclusive"};
  setup.home = home;
  setup.arguments = "--video offscreen --screenshot letterbox.png";
  const ProgramRun run = RunGame("cinematic_letterbox", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  ExpectStepsInOrder(run.log, {"cinematic file Z:\\common.CIN: 36 cinematics",
                               "cinematic file Z:\\outpost.CIN: 12 cinematics, with sound", "level file: 12 cinematics",
                               "common.CIN: 36 cinematics", "cinematic intro: event 1, exclusive",
                               "cinematic 0xA521E37B (event 1) begins, exclusive"});
  if (run.log.find("video: offscreen") == std::string::npos) {
    std::filesystem::remove_all(home);
    if (platform::SoftwareGlRequired()) FAIL() << "no offscreen OpenGL: " << run.log;
    GTEST_SKIP() << "no offscreen OpenGL here";
  }
  std::vector<uint32_t> pixels;
  uint32_t width = 0, height = 0;
  std::string error;
  ASSERT_TRUE(platform::ReadPngFile((home / "letterbox.png").string(), &pixels, &width, &height, &error)) << error;
  std::filesystem::remove_all(home);
  ASSERT_EQ(width, 640u);
  ASSERT_EQ(height, 480u);
  // Two black bars of about 50 screen units at the top and the bottom; the
  // outpost between them.
  EXPECT_TRUE(CinematicRowsBlack(pixels, width, 0, 40));
  EXPECT_TRUE(CinematicRowsBlack(pixels, width, height - 40, height));
  EXPECT_FALSE(CinematicRowsBlack(pixels, width, 200, 280));
}

TEST(CinematicProgramRun, AnEnemysDeathIsShownByTheKillCamInSlowMotion) {
  ProgramRunSetup setup;
  setup.script = kCinematicRunPad;
  setup.frames = 400;
  setup.launch_command = "outpost";
  setup.consoles = {"190:cinematic.enableopforkillcam", "200:AI.Health enemy_1 4"};
  const ProgramRun run = RunGame("cinematic_kill_cam", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  ExpectStepsInOrder(run.log, {"AI.Health enemy_1 4", "kill cam: kill of", "kill cam: showing the kill of",
                               "in slow motion (time scale 0.1)", "kill cam: show over, game clock back to time scale 1.00"});
  EXPECT_EQ(CountInLog(run.log, "kill cam: showing the kill of"), 1u);
  // Level, front end: the heap reset finds nothing of the level held.
  EXPECT_EQ(CountInLog(run.log, "cinematic manager still holds"), 0u);
}

}  // namespace
