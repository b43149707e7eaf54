// The screens a level shows over the game, as the program draws them on the
// OpenGL backend (llvmpipe) in runs of "outpost" with a scripted pad, each
// pictured at its second shown frame: the pause menu with its focus and
// legends; the score overview after a won mission, every column under its
// label inside the safe area; and after a lost mission the failure message
// with the reason the mission gave and the focused first choice.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/graphics/gl/golden_image.h"
#include "platform/graphics/gl/software_gl.h"
#include "program_run_support.h"

namespace {

struct Picture {
  std::vector<uint32_t> pixels;
  uint32_t width = 0, height = 0;
};

uint32_t At(const Picture& p, uint32_t x, uint32_t y) { return p.pixels[y * p.width + x] | 0xFF000000u; }

// Pixels of the box that differ from `colour` by more than a little.
size_t Differing(const Picture& p, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1, uint32_t colour) {
  size_t n = 0;
  for (uint32_t y = y0; y < y1; ++y)
    for (uint32_t x = x0; x < x1; ++x) {
      const uint32_t a = At(p, x, y);
      int worst = 0;
      for (int shift : {16, 8, 0})
        worst = std::max(worst, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((colour >> shift) & 0xFF)));
      n += worst > 0x18;
    }
  return n;
}

// Pixels of the focus bar's amber (red and green well over blue) in a row.
size_t Amber(const Picture& p, uint32_t y, uint32_t x0, uint32_t x1) {
  size_t n = 0;
  for (uint32_t x = x0; x < x1; ++x) {
    const uint32_t c = At(p, x, y);
    const int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
    n += r > 0x90 && g > 0x60 && r > b + 0x50;
  }
  return n;
}

class GlGoldenLevelScreensTest : public ::testing::Test {
 protected:
  // Runs "outpost" offscreen with the pad script and console commands, and
  // reads the picture of `screen` (its first showing); false (skipped)
  // without offscreen OpenGL.
  bool Run(const std::string& name, const std::string& script, int frames, const std::vector<std::string>& consoles,
           uint32_t screen, ProgramRun* run, Picture* picture) {
    platform::ForceSoftwareGl();
    const std::filesystem::path home =
        std::filesystem::temp_directory_path() / (name + "_" + std::to_string(std::random_device{}()));
    ProgramRunSetup setup;
    setup.script = script;
    setup.frames = frames;
    setup.launch_command = "outpost";
    setup.consoles = consoles;
    setup.screen_shots = true;
    setup.arguments = "--video offscreen";
    setup.home = home;
    *run = RunGame(name, setup);
    std::string shot;
    std::error_code ec;
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "screen-%03u-", screen);
    for (const auto& entry : std::filesystem::directory_iterator(home / "shots", ec))
      if (entry.path().filename().string().rfind(prefix, 0) == 0) shot = entry.path().string();
    std::string error;
    const bool read = !shot.empty() && platform::ReadPngFile(shot, &picture->pixels, &picture->width,
                                                             &picture->height, &error);
    std::filesystem::remove_all(home, ec);
    EXPECT_TRUE(run->exited_cleanly) << run->log;
    if (run->log.find("video: offscreen") == std::string::npos) {
      if (platform::SoftwareGlRequired()) ADD_FAILURE() << "no offscreen OpenGL: " << run->log;
      return false;
    }
    EXPECT_TRUE(read) << prefix << " " << error << "\n" << run->log;
    EXPECT_EQ(picture->width, 640u);
    EXPECT_EQ(picture->height, 480u);
    return read && picture->width == 640 && picture->height == 480;
  }
};

TEST_F(GlGoldenLevelScreensTest, ThePauseMenuShowsItsFocusAndLegends) {
  ProgramRun run;
  Picture pause;
  if (!Run("pause_golden", "1 0 insert\n200 0 down START\n202 0 up START\n", 240, {}, 62, &run, &pause))
    GTEST_SKIP() << "no offscreen OpenGL";
  ExpectStepsInOrder(run.log, {"screen 62 PauseMenuUI", "screen 62 shows legend kind 9"});
  // The first entry's bar, and the legends along the bottom over the page.
  EXPECT_GT(Amber(pause, 144, 200, 440), 200u);
  EXPECT_GT(Differing(pause, 40, 428, 600, 446, At(pause, 20, 436)), 40u);
  EXPECT_TRUE(platform::MatchesGolden("level_pause_menu", pause.pixels, 640, 480));
}

TEST_F(GlGoldenLevelScreensTest, TheScoresOfAWonMissionStandInTheirColumns) {
  ProgramRun run;
  Picture score;
  if (!Run("score_golden", "1 0 insert\n", 260, {"200:Mission.End victory"}, 80, &run, &score))
    GTEST_SKIP() << "no offscreen OpenGL";
  ExpectStepsInOrder(run.log, {"mission end: won", "screen 80 ScoreOverviewUI",
                               "score overview: 1 faction row(s), 1 player row(s)"});
  // The player's row: his name at the left edge of the table and his numbers
  // in their columns under the header's labels, all between x 40 and 600.
  const uint32_t ground = At(score, 30, 250);
  EXPECT_GT(Differing(score, 60, 186, 150, 206, ground), 10u);
  for (uint32_t x : {240u, 310u, 345u, 380u, 415u, 485u, 575u})
    EXPECT_GT(Differing(score, x - 12, 186, x + 12, 206, ground), 4u) << x;
  EXPECT_EQ(Differing(score, 0, 120, 36, 240, ground), 0u);
  EXPECT_EQ(Differing(score, 604, 120, 640, 240, ground), 0u);
  // Below the table the statistics block: the lines' names at the left, the
  // objectives' and total's headings at the right.
  EXPECT_GT(Differing(score, 50, 236, 330, 380, ground), 100u);
  EXPECT_GT(Differing(score, 440, 236, 600, 340, ground), 20u);
  EXPECT_TRUE(platform::MatchesGolden("score_won", score.pixels, 640, 480));
}

TEST_F(GlGoldenLevelScreensTest, TheFailureMessageOfALostMissionSaysWhy) {
  ProgramRun run;
  Picture failed;
  if (!Run("failure_golden", "1 0 insert\n300 0 down ACTION\n302 0 up ACTION\n", 330,
           {"200:Trigger.Set tDefeat"}, 88, &run, &failed))
    GTEST_SKIP() << "no offscreen OpenGL";
  // The reason is the text the mission's defeat named ("mission.outpost.failed").
  ExpectStepsInOrder(run.log, {"mission end: lost, winner 0x00000000, text 0x3762B11F", "screen 80 ScoreOverviewUI",
                               "screen 88 GameFailedMsgUI", "failure message: text 0x3762B11F\n"});
  // The reason in its frame (y 130 to 210): text over the frame's colour;
  // the first choice focused.
  EXPECT_GT(Differing(failed, 80, 160, 560, 182, At(failed, 70, 140)), 100u);
  EXPECT_GT(Amber(failed, 265, 185, 455), 100u);
  EXPECT_TRUE(platform::MatchesGolden("failure_lost", failed.pixels, 640, 480));
}

}  // namespace
