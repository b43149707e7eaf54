// The real program on the sample level "outpost" for 600 frames, offscreen:
// the squads stand, grow bored, kneel and fidget, Bravo (three rounds
// beside its magazines) reports low ammunition, the teams report their
// contacts, a soldier downed from the console tells every listener, and the
// screenshot is taken of the squad.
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

TEST(SoldierUpdateProgramRun, AnIdleRunLogsFidgetsAmmunitionContactsAndAHealthChange) {
  const std::filesystem::path home =
      std::filesystem::temp_directory_path() / ("soldier_idle_run_" + std::to_string(std::random_device{}()));
  ProgramRunSetup setup;
  setup.script = "1 0 insert\n";  // a pad: without one the level waits for it
  setup.frames = 600;
  setup.launch_command = "outpost";
  setup.consoles = {"400:AI.Health bravo_2 2", "590:AI.Soldier bravo_1"};
  setup.arguments = "--video offscreen --screenshot idle.png";
  setup.home = home;
  const ProgramRun run = RunGame("soldier_idle_run", setup);
  std::vector<uint32_t> pixels;
  uint32_t width = 0, height = 0;
  std::string error;
  const bool read = platform::ReadPngFile((home / "idle.png").string(), &pixels, &width, &height, &error);
  std::error_code ec;
  std::filesystem::remove_all(home, ec);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  auto has = [&](const std::string& text) { return run.log.find(text) != std::string::npos; };
  EXPECT_TRUE(has("kneels, bored")) << run.log;
  EXPECT_TRUE(has("fidgets: clip")) << run.log;
  // Low ammunition (0x704D85EE) and a team's contact report.
  EXPECT_TRUE(has("reports 704D85EE")) << run.log;
  EXPECT_TRUE(has("team ") && (has("reports D14F42D0") || has("reports 439A0C63") || has("reports 098FD69B")))
      << run.log;
  // The health change, each listener in order, and the soldier's values.
  ExpectStepsInOrder(run.log, {"health 0 -> 2", "health: voice 3EEF3C37", "timers: idle"});
  if (run.log.find("video: offscreen") == std::string::npos) {
    if (platform::SoftwareGlRequired()) FAIL() << "no offscreen OpenGL: " << run.log;
    GTEST_SKIP() << "no offscreen OpenGL here";
  }
  ASSERT_TRUE(read) << error;
  ASSERT_EQ(width, 640u);
  ASSERT_EQ(height, 480u);
  size_t differing = 0;
  for (uint32_t p : pixels) differing += (p & 0xFFFFFFu) != (pixels[0] & 0xFFFFFFu);
  EXPECT_GT(differing, pixels.size() / 4);
}

}  // namespace
