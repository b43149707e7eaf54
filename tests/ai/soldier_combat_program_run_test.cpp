// The game program on the sample level "outpost" with the pad script
// "gate.txt": Alpha goes east along the yard, past the farmhouse, towards
// the gateway; the gate's alarm brings the Axis gunners in, and the gate
// gunner's post, which names no target, waits for the threat its gunner
// senses, holds cover and fires at him from it; a squad member under fire
// ducks into its cover pose and rises again with the cover clips; a grenade
// order has the thrower turn, throw, and the grenade detonates through the
// projectile code; the console lists a soldier's running combat actions.
// The run is drawn offscreen and ends in a screenshot.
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

TEST(SoldierCombatProgramRun, TheGateRunHoldsCoverDucksAndRisesAndAGrenadeDetonates) {
  const std::filesystem::path home =
      std::filesystem::temp_directory_path() / ("soldier_combat_run_" + std::to_string(std::random_device{}()));
  ProgramRunSetup setup;
  setup.script_path = GAME_TEST_BINARY_DIR "/data/gate.txt";
  setup.frames = 1500;
  setup.launch_command = "outpost";
  // The alarm the mission's console switch raises, once Alpha is well past
  // the farmhouse: the gate gunner, who comes in by the farmhouse's
  // north-east corner, senses it in the open east yard and fires along the
  // house's east side. (Raised earlier, the gunner's unseen fire on the east
  // team makes it clear the area while one of its members ducks: the
  // reaction clears every member's actions, and the duck ends unrisen.) The
  // garrison leaves the level at the start: with it firing on the squad
  // from the farmhouse, the east team clears the area under the gunner's
  // unseen fire again and again, and the grenade order goes with it. A frag grenade order for Alpha's slot 4 (its release
  // point and velocity as the grenade cursor sends them, the target by the
  // gate); the combat actions of slot 5, who ducks under the gunner's fire.
  setup.consoles = {"Spawn.Despawn garrison_1 Now=1", "Spawn.Despawn garrison_2 Now=1", "760:Trigger.Set gate_alarm",
                    "1000:Net.Send 8 Alpha 4 9.0 1.5 -3.0 0.0 6.0 8.0 10.0 0.0 8.0 16 1", "1480:AI.Combat Alpha 5"};
  setup.arguments = "--video offscreen --screenshot cover.png";
  setup.home = home;
  const ProgramRun run = RunGame("soldier_combat_run", setup);
  std::vector<uint32_t> pixels;
  uint32_t width = 0, height = 0;
  std::string error;
  const bool read = platform::ReadPngFile((home / "cover.png").string(), &pixels, &width, &height, &error);
  std::error_code ec;
  std::filesystem::remove_all(home, ec);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  // Alpha moves east; the gate gunner mans its post and fights from cover.
  ExpectStepsInOrder(run.log, {"move order: team 59D598FC", "manual trigger gate_alarm", "post 0x5D368B69 manned by",
                               "use cover: unit", "fires in mode"});
  // A squad member under fire ducks with the cover clip and rises.
  ExpectStepsInOrder(run.log, {"ducks (clip)", "rises"});
  // The grenade: queued, thrown once the thrower faces the throw, let go from
  // the hand and detonated.
  ExpectStepsInOrder(run.log, {"grenade order: queued CAISoldierGrenadeAction", "grenade: unit", "throws its grenade",
                               "(frag grenade) detonates at"});
  EXPECT_NE(run.log.find("AI.Combat: unit"), std::string::npos) << run.log;
  for (const char* stand_in : {"stand-in: CAISoldierSelfPreservationAction", "stand-in: CAISoldierUseCoverAction",
                               "stand-in: CAISoldierGrenadeAction", "stand-in: CAISoldierEndFireAction",
                               "stand-in: CAISoldierMapAction", "stand-in: CAISoldierCoverWindowAction"})
    EXPECT_EQ(run.log.find(stand_in), std::string::npos) << stand_in;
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

// The same gate run ended in its squad member's duck, with the view on a
// fixed camera a few metres in front of Alpha once the gate gunner has
// opened fire on him: the last frame shows slot 2 bent into his standing cover pose
// under the gunner's fire (his self-preservation in its cover state, not yet
// risen), kept as a golden.
TEST(SoldierCombatProgramRun, TheGateRunsPictureShowsTheSquadMemberUnderFireInHisCoverPose) {
  platform::SoftwareGl gl = platform::MakeSoftwareGlDevice();
  REQUIRE_GL_DEVICE(gl);
  gl.device.reset();
  const std::filesystem::path home =
      std::filesystem::temp_directory_path() / ("soldier_cover_picture_" + std::to_string(std::random_device{}()));
  ProgramRunSetup setup;
  setup.script_path = GAME_TEST_BINARY_DIR "/data/gate.txt";
  setup.frames = 1014;
  setup.launch_command = "outpost";
  setup.consoles = {"Spawn.Despawn garrison_1 Now=1", "Spawn.Despawn garrison_2 Now=1", "760:Trigger.Set gate_alarm",
                    "950:Camera.Fixed 16.2 1.4 1.4 -100 -15", "1013:AI.Combat Alpha 2"};
  setup.arguments = "--video offscreen --screenshot cover.png";
  setup.home = home;
  const ProgramRun run = RunGame("soldier_cover_picture", setup);
  std::vector<uint32_t> pixels;
  uint32_t width = 0, height = 0;
  std::string error;
  const bool read = platform::ReadPngFile((home / "cover.png").string(), &pixels, &width, &height, &error);
  std::error_code ec;
  std::filesystem::remove_all(home, ec);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  ASSERT_NE(run.log.find("video: offscreen"), std::string::npos) << run.log;
  // The gunner's fire on slot 2, his duck with the cover clip, and, in the
  // frame before the picture, his self-preservation still in cover: he has
  // not risen.
  ExpectStepsInOrder(run.log, {"manual trigger gate_alarm", "post 0x5D368B69 manned by",
                               "soldier fire: unit 291 starts in mode 0 at (15.70, 1.90, -1.91)",
                               "camera: blending to the fixed camera at (16.20, 1.40, 1.40)",
                               "self-preservation: unit 171 ducks (clip)",
                               "AI.Combat: unit 171 list 4: self-preservation state 9"});
  EXPECT_EQ(run.log.find("self-preservation: unit 171 rises"), std::string::npos) << run.log;
  ASSERT_TRUE(read) << error;
  ASSERT_EQ(width, 640u);
  ASSERT_EQ(height, 480u);
  EXPECT_TRUE(platform::MatchesGolden("gate_squad_soldier_in_cover", pixels, width, height));
}

}  // namespace
