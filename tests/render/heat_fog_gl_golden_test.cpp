// The game program on the sample level "outpost" drawn offscreen with its
// heat shimmer (the sky file switches it on) and the depth fog faded in by
// the console: the fog's square in the top-left corner turns distance into
// the fog colour's opacity, the shimmer's band draws each frame over the
// sand, and the picture is matched with its golden. Without the two passes
// the picture differs in the fog's square and the band only. A pad-driven
// run of the outpost ends on the same synchronisation value with both
// passes on or off: they are presentation only.
#include <gtest/gtest.h>

#include <string>

#include "game_test_paths.h"
#include "platform/graphics/gl/golden_image.h"
#include "shell/program_run_picture.h"

namespace {

int Brightness(uint32_t pixel) {
  return static_cast<int>((pixel >> 16) & 0xFFu) + static_cast<int>((pixel >> 8) & 0xFFu) +
         static_cast<int>(pixel & 0xFFu);
}

ProgramRunSetup HeatFogSetup(bool passes) {
  ProgramRunSetup setup;
  setup.frames = 120;
  setup.launch_command = "outpost";
  // From the open sand south of the yard toward its wall and the buildings
  // beyond, the bloom off so that only the two passes change the picture.
  setup.consoles = {"5:Effects.Bloom off", "20:Camera.Fixed 0 1.6 -20 90 0", "118:Render.Heat"};
  if (passes)
    setup.consoles.push_back("60:Render.Fog 0.6 1");
  else
    setup.consoles.push_back("20:Render.Heat off");
  return setup;
}

TEST(GlGoldenHeatFogProgramRun, TheOutpostShimmersOverTheSandAndTheFogFadesIn) {
  ProgramRun run, plain_run;
  RunPicture picture, plain;
  if (!RunToPicture("heat_fog_run", HeatFogSetup(true), "fog.png", &run, &picture))
    GTEST_SKIP() << "no offscreen OpenGL here";
  ASSERT_TRUE(RunToPicture("heat_fog_plain_run", HeatFogSetup(false), "fog.png", &plain_run, &plain));
  ExpectStepsInOrder(run.log, {"heat shimmer: ready, pattern 64 x 64, target 256 x 64", "Render.Fog: to 153 over 1.00 s",
                               "Render.Heat: on, rows", "heat shimmer: released after"});
  EXPECT_EQ(run.log.find("Render.Heat: on, rows 0.000 0.000 0.000 0.000"), std::string::npos) << run.log;
  EXPECT_EQ(run.log.find("(not drawn)"), std::string::npos) << run.log;
  EXPECT_NE(plain_run.log.find("Render.Heat: off"), std::string::npos) << plain_run.log;
  for (const ProgramRun* r : {&run, &plain_run}) {
    EXPECT_EQ(r->log.find("stand-in: DeviceHeatEffect"), std::string::npos) << r->log;
    EXPECT_EQ(r->log.find("cannot be drawn with"), std::string::npos) << r->log;
    EXPECT_EQ(r->log.find("Error creating surface"), std::string::npos) << r->log;
  }
  // The fog's square: the far sky fogs fully, so its top rows turn to the
  // fog colour (mid grey) at 0.6 opacity, darker than the bright sky.
  int fogged = 0, outside_changed = 0;
  for (uint32_t y = 0; y < 40; ++y)
    for (uint32_t x = 0; x < 290; ++x)
      fogged += Brightness(picture.At(x, y)) + 60 < Brightness(plain.At(x, y));
  EXPECT_GT(fogged, 290 * 40 / 2) << fogged;
  // Right of the square only the band moved: the rows between the
  // projections of the lowest and highest heat heights, 30 m ahead.
  int band_changed = 0;
  for (uint32_t y = 0; y < 480; ++y)
    for (uint32_t x = 320; x < 640; ++x) {
      const bool changed = !platform::Near(picture.At(x, y), plain.At(x, y), 4);
      if (y >= 220 && y < 270)
        band_changed += changed;
      else
        outside_changed += changed;
    }
  EXPECT_GT(band_changed, 320 * 30 / 10) << band_changed;
  EXPECT_LT(outside_changed, 50) << outside_changed;
  EXPECT_TRUE(platform::MatchesGolden("outpost_heat_fog", picture.pixels, picture.width, picture.height));
}

TEST(HeatFogProgramRun, APadRunEndsOnTheSameSyncValueWithTheHeatAndFogOnOrOff) {
  ProgramRunSetup setup;
  setup.script_path = GAME_TEST_BINARY_DIR "/data/win.txt";
  setup.frames = 900;
  setup.launch_command = "outpost";
  setup.consoles = {"2:Render.Fog 0.6 1", "400:Render.Heat"};
  const ProgramRun on = RunGame("heat_fog_sync_on", setup);
  setup.consoles = {"2:Render.Heat off", "400:Render.Heat"};
  const ProgramRun off = RunGame("heat_fog_sync_off", setup);
  ASSERT_TRUE(on.exited_cleanly) << on.log;
  ASSERT_TRUE(off.exited_cleanly) << off.log;
  EXPECT_NE(on.log.find("Render.Heat: on"), std::string::npos) << on.log;
  EXPECT_NE(off.log.find("Render.Heat: off"), std::string::npos) << off.log;
  const std::string sync = "synchronisation value ";
  const size_t a = on.log.find(sync), b = off.log.find(sync);
  ASSERT_NE(a, std::string::npos) << on.log;
  ASSERT_NE(b, std::string::npos) << off.log;
  EXPECT_EQ(on.log.substr(a, sync.size() + 8), off.log.substr(b, sync.size() + 8));
}

}  // namespace
