// The game program drawn by the OpenGL backend offscreen for 120 frames:
// "outpost" under its dome and two cloud layers as its "level.sky" describes
// them, from the player's view and from a fixed camera turned toward its
// moon, and "range" with the console's Sky.Storm blowing its dust over the
// picture. Each picture is matched with its golden.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <utility>

#include "platform/graphics/gl/golden_image.h"
#include "shell/program_run_picture.h"

namespace {

int Channel(uint32_t pixel, int shift) { return static_cast<int>((pixel >> shift) & 0xFFu); }

ProgramRunSetup SkySetup(const char* level) {
  ProgramRunSetup setup;
  setup.frames = 120;
  setup.launch_command = level;
  return setup;
}

void ExpectEveryDrawTaken(const ProgramRun& run) {
  EXPECT_EQ(run.log.find("cannot be drawn with"), std::string::npos) << run.log;
  EXPECT_EQ(run.log.find("no OpenGL implementation"), std::string::npos) << run.log;
}

TEST(GlGoldenSkyProgramRun, TheOutpostShowsItsDomeAndCloudsFromThePlayersView) {
  ProgramRun run;
  RunPicture picture;
  if (!RunToPicture("sky_golden_run", SkySetup("outpost"), "sky.png", &run, &picture))
    GTEST_SKIP() << "no offscreen OpenGL here";
  ExpectEveryDrawTaken(run);
  EXPECT_NE(run.log.find("level.sky: 10 blocks"), std::string::npos) << run.log;
  // The sky above the horizon is a textured gradient with clouds over it,
  // not one clear colour: many colours in the top rows, bluer than red.
  std::set<uint32_t> colours;
  int blue = 0;
  for (uint32_t y = 0; y < 60; ++y)
    for (uint32_t x = 0; x < 640; ++x) {
      const uint32_t c = picture.At(x, y) & 0xFFFFFFu;
      colours.insert(c);
      blue += Channel(c, 0) > Channel(c, 16);
    }
  EXPECT_GT(colours.size(), 50u);
  EXPECT_GT(blue, 640 * 60 / 2) << blue;
  EXPECT_TRUE(platform::MatchesGolden("sky", picture.pixels, picture.width, picture.height));
}

// The fixed camera turned toward the moon (200 degrees round, 12 up): its
// white disc stands out against the clouds about it.
TEST(GlGoldenSkyProgramRun, TheOutpostsMoonStandsOverItsClouds) {
  ProgramRunSetup setup = SkySetup("outpost");
  setup.consoles = {"20:Camera.Fixed 0 3 0 180 10"};
  ProgramRun run;
  RunPicture picture;
  if (!RunToPicture("sky_moon_golden_run", setup, "sky_moon.png", &run, &picture))
    GTEST_SKIP() << "no offscreen OpenGL here";
  ExpectEveryDrawTaken(run);
  auto brightness = [&picture](uint32_t x, uint32_t y) {
    const uint32_t c = picture.At(x, y);
    return Channel(c, 0) + Channel(c, 8) + Channel(c, 16);
  };
  // White across the disc, the clouds' paler grey-blue just outside it.
  for (const auto& [x, y] : {std::pair{455u, 220u}, std::pair{443u, 220u}, std::pair{467u, 220u},
                             std::pair{455u, 205u}, std::pair{455u, 240u}})
    EXPECT_EQ(brightness(x, y), 3 * 255) << x << ", " << y;
  for (const auto& [x, y] : {std::pair{425u, 220u}, std::pair{488u, 220u}, std::pair{455u, 190u},
                             std::pair{455u, 258u}})
    EXPECT_LT(brightness(x, y), 3 * 255 - 5) << x << ", " << y;
  EXPECT_TRUE(platform::MatchesGolden("sky_moon", picture.pixels, picture.width, picture.height));
}

TEST(GlGoldenSkyProgramRun, TheConsolesStormBlowsOverTheRange) {
  ProgramRunSetup setup = SkySetup("range");
  setup.consoles = {"30:Sky.Storm on"};
  ProgramRun run;
  RunPicture picture;
  if (!RunToPicture("storm_golden_run", setup, "storm.png", &run, &picture)) GTEST_SKIP() << "no offscreen OpenGL here";
  ExpectEveryDrawTaken(run);
  EXPECT_NE(run.log.find("storm on"), std::string::npos) << run.log;
  // The dust's warm haze over the upper picture: red above blue.
  int warm = 0;
  for (uint32_t y = 0; y < 160; ++y)
    for (uint32_t x = 0; x < 640; ++x) warm += Channel(picture.At(x, y), 16) > Channel(picture.At(x, y), 0);
  EXPECT_GT(warm, 640 * 160 * 9 / 10) << warm;
  EXPECT_TRUE(platform::MatchesGolden("storm", picture.pixels, picture.width, picture.height));
}

}  // namespace
