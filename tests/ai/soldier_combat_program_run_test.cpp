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
#include <regex>
#include <string>
#include <vector>

#include "platform/graphics/gl/golden_image.h"
#include "platform/graphics/gl/software_gl.h"
#include "shell/program_run_support.h"

namespace {

// The gate run drawn offscreen, ending after `frames` frames in the
// screenshot "cover.png", with the console's commands after the gate's own.
// The alarm the mission's console switch raises, once Alpha is well past
// the farmhouse: the gate gunner, who comes in by the farmhouse's
// north-east corner, senses it in the open east yard and fires along the
// house's east side. (Raised earlier, the gunner's unseen fire on the east
// team makes it clear the area while one of its members ducks: the
// reaction clears every member's actions, and the duck ends unrisen.) The
// garrison leaves the level at the start: with it firing on the squad
// from the farmhouse, the east team clears the area under the gunner's
// unseen fire again and again, and the grenade order goes with it.
struct GatePicture {
  std::vector<uint32_t> pixels;
  uint32_t width = 0;
  uint32_t height = 0;
  std::string error;
  bool read = false;
};
ProgramRun RunGateWithPicture(const char* name, int frames, const std::vector<std::string>& consoles,
                              GatePicture* picture) {
  const std::filesystem::path home =
      std::filesystem::temp_directory_path() / (std::string(name) + "_" + std::to_string(std::random_device{}()));
  std::vector<std::string> commands = {"Spawn.Despawn garrison_1 Now=1", "Spawn.Despawn garrison_2 Now=1",
                                       "760:Trigger.Set gate_alarm"};
  commands.insert(commands.end(), consoles.begin(), consoles.end());
  ProgramRunSetup setup = SampleScriptRun("gate.txt", "outpost", frames, commands);
  setup.arguments = "--video offscreen --screenshot cover.png";
  setup.home = home;
  const ProgramRun run = RunGame(name, setup);
  picture->read = platform::ReadPngFile((home / "cover.png").string(), &picture->pixels, &picture->width,
                                        &picture->height, &picture->error);
  std::error_code ec;
  std::filesystem::remove_all(home, ec);
  return run;
}

TEST(SoldierCombatProgramRun, TheGateRunHoldsCoverDucksAndRisesAndAGrenadeDetonates) {
  // A frag grenade order for Alpha's slot 4 (its release point and velocity
  // as the grenade cursor sends them, the target by the gate); the combat
  // actions of slot 5, who ducks under the gunner's fire.
  GatePicture picture;
  const ProgramRun run = RunGateWithPicture(
      "soldier_combat_run", 1500,
      {"1000:Net.Send 8 Alpha 4 9.0 1.5 -3.0 0.0 6.0 8.0 10.0 0.0 8.0 16 1", "1480:AI.Combat Alpha 5"}, &picture);
  const std::vector<uint32_t>& pixels = picture.pixels;
  const uint32_t width = picture.width, height = picture.height;
  const bool read = picture.read;
  const std::string& error = picture.error;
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
  GatePicture picture;
  const ProgramRun run = RunGateWithPicture(
      "soldier_cover_picture", 1014, {"950:Camera.Fixed 16.2 1.4 1.4 -100 -15", "1013:AI.Combat Alpha 2"}, &picture);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  ASSERT_NE(run.log.find("video: offscreen"), std::string::npos) << run.log;
  // The gunner's fire on slot 2, his duck with the cover clip, and, in the
  // frame before the picture, his self-preservation still in cover: he has
  // not risen.
  std::smatch ducked;
  ASSERT_TRUE(std::regex_search(run.log, ducked,
                                std::regex(R"(AI\.Combat: unit (\d+) list \d: self-preservation state 9)")))
      << run.log;
  const std::string unit = "self-preservation: unit " + ducked[1].str();
  const std::string ducks = unit + " ducks (clip)";
  const std::string in_cover = ducked[0].str();
  ExpectStepsInOrder(run.log, {"manual trigger gate_alarm", "post 0x5D368B69 manned by",
                               "starts in mode 0 at (15.70, 1.90, -1.91)",
                               "camera: blending to the fixed camera at (16.20, 1.40, 1.40)", ducks.c_str(),
                               in_cover.c_str()});
  EXPECT_EQ(run.log.find(unit + " rises"), std::string::npos) << run.log;
  ASSERT_TRUE(picture.read) << picture.error;
  ASSERT_EQ(picture.width, 640u);
  ASSERT_EQ(picture.height, 480u);
  EXPECT_TRUE(platform::MatchesGolden("gate_squad_soldier_in_cover", picture.pixels, picture.width, picture.height));
}

}  // namespace
