// The game program on the sample level "outpost" drawn offscreen: its sky
// file turns the screen bloom on, the console's M24 (the sample sniper
// rifle, whose record carries a laser) fires at the bunker wall with its
// laser switched on through the weapon's own switch, and the tumbleweed
// emitter south of the yard spawns with the camera in range. The bloomed
// picture is matched with its golden; without the bloom (the console's
// Effects.Bloom off) the sky is no longer washed bright. A pad-driven run of
// the outpost ends on the same synchronisation value with the bloom on or
// off: the atmosphere is presentation only.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game_test_paths.h"
#include "platform/graphics/gl/golden_image.h"
#include "shell/program_run_picture.h"

namespace {

int Channel(uint32_t pixel, int shift) { return static_cast<int>((pixel >> shift) & 0xFFu); }

ProgramRunSetup AtmosphereSetup(bool bloom) {
  ProgramRunSetup setup;
  setup.frames = 240;
  setup.launch_command = "outpost";
  setup.consoles = {"20:Camera.Fixed -12.2 1.5 10 0 0", "60:Weapon.Fire M24 -18 1.5 8 -6 1.5 8",
                    "61:Weapon.Laser on M24", "230:Weapon.Laser", "231:Effects.Bloom", "232:Effects.Ambient"};
  if (!bloom) setup.consoles.insert(setup.consoles.begin(), "5:Effects.Bloom off");
  return setup;
}

TEST(GlGoldenAtmosphereProgramRun, TheOutpostBloomsAndTheSnipersLaserMarksTheWall) {
  ProgramRun run, plain_run;
  RunPicture picture, plain;
  if (!RunToPicture("atmosphere_run", AtmosphereSetup(true), "atmosphere.png", &run, &picture))
    GTEST_SKIP() << "no offscreen OpenGL here";
  ASSERT_TRUE(RunToPicture("atmosphere_plain_run", AtmosphereSetup(false), "atmosphere.png", &plain_run, &plain));
  ExpectStepsInOrder(run.log, {"M24 fires", "laser of", ": on", "1 weapon lasers", "laser of", "points, dot",
                               "bloom on, include flat 0, ready;", "tumbleweed emitters"});
  EXPECT_NE(plain_run.log.find("bloom off"), std::string::npos) << plain_run.log;
  for (const ProgramRun* r : {&run, &plain_run}) {
    EXPECT_EQ(r->log.find("cannot be drawn with"), std::string::npos) << r->log;
    EXPECT_EQ(r->log.find("stand-in: CScreenBloom"), std::string::npos) << r->log;
    EXPECT_EQ(r->log.find("stand-in: CTumbleweedEmitter"), std::string::npos) << r->log;
  }
  // Tumbleweeds were born (the camera stands about 25 m from the emitter).
  const size_t ambient = run.log.find("tumbleweeds at (-4.0, 0.0, -14.0): ");
  ASSERT_NE(ambient, std::string::npos) << run.log;
  EXPECT_EQ(run.log.find(" 0 spawned", ambient), std::string::npos) << run.log.substr(ambient, 120);
  EXPECT_NE(run.log.find("near", ambient), std::string::npos);

  // The beam: red pixels (red well above green and blue) on the wall along
  // the line of fire, in both pictures.
  for (const RunPicture* p : {&picture, &plain}) {
    int red = 0;
    for (uint32_t y = 200; y < 260; ++y)
      for (uint32_t x = 0; x < 320; ++x) {
        const uint32_t c = p->At(x, y);
        red += Channel(c, 16) > Channel(c, 8) + 60 && Channel(c, 16) > Channel(c, 0) + 60;
      }
    EXPECT_GT(red, 40) << "the laser shows";
  }
  // The bloom brightens the sky (the top rows) and changes the picture.
  int brighter = 0, changed = 0;
  for (uint32_t y = 0; y < 60; ++y)
    for (uint32_t x = 0; x < 640; ++x) {
      const uint32_t a = picture.At(x, y), b = plain.At(x, y);
      brighter += Channel(a, 0) + Channel(a, 8) + Channel(a, 16) > Channel(b, 0) + Channel(b, 8) + Channel(b, 16) + 30;
    }
  for (size_t i = 0; i < picture.pixels.size(); ++i) changed += !platform::Near(picture.pixels[i], plain.pixels[i], 4);
  EXPECT_GT(brighter, 640 * 60 / 2) << brighter;
  EXPECT_GT(changed, 640 * 480 / 20) << changed;
  EXPECT_TRUE(platform::MatchesGolden("outpost_atmosphere", picture.pixels, picture.width, picture.height));
}

TEST(AtmosphereProgramRun, APadRunEndsOnTheSameSyncValueWithTheBloomOnOrOff) {
  ProgramRunSetup setup;
  setup.script_path = GAME_TEST_BINARY_DIR "/data/win.txt";
  setup.frames = 900;
  setup.launch_command = "outpost";
  setup.consoles = {"400:Effects.Ambient"};
  const ProgramRun on = RunGame("atmosphere_sync_on", setup);
  setup.consoles = {"2:Effects.Bloom off", "400:Effects.Ambient"};
  const ProgramRun off = RunGame("atmosphere_sync_off", setup);
  ASSERT_TRUE(on.exited_cleanly) << on.log;
  ASSERT_TRUE(off.exited_cleanly) << off.log;
  const std::string sync = "synchronisation value ";
  const size_t a = on.log.find(sync), b = off.log.find(sync);
  ASSERT_NE(a, std::string::npos) << on.log;
  ASSERT_NE(b, std::string::npos) << off.log;
  EXPECT_EQ(on.log.substr(a, sync.size() + 8), off.log.substr(b, sync.size() + 8));
  EXPECT_NE(on.log.find("tumbleweed emitters"), std::string::npos) << on.log;
}

}  // namespace
