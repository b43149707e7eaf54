// Impacts in the game program's own run: "outpost" launched with a pad, a
// burst from the console at the bunker's stone wall; the verbose log names
// each impact (surface, effect, cue, ring and id), the hit cue and the
// whizz of rounds passing the camera play through the sound core to the
// recording audio engine, and "Effects.Decals" lists the hole ring in use.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "core/text/crc_string.h"
#include "game_test_paths.h"
#include "shell/program_run_support.h"

namespace {

TEST(ImpactProgramRunTest, BurstsAtTheWallAreLoggedHeardAndHoled) {
  const std::filesystem::path home =
      std::filesystem::temp_directory_path() / ("impact_run_" + std::to_string(std::random_device{}()));
  std::filesystem::create_directories(home);
  ProgramRunSetup setup;
  setup.home = home;
  setup.frames = 90;
  setup.launch_command = "outpost";
  setup.script_path = GAME_TEST_BINARY_DIR "/data/pad.txt";
  // Two bursts at the bunker's west wall (stone) at x = 10, north of the
  // ramp, passing two metres before the camera: each round whizzes by it
  // one time in three.
  setup.consoles = {"Camera.Fixed 6 1.5 5 0 0", "40:Weapon.Fire M4 0 1.5 3 12 1.5 3",
                    "55:Weapon.Fire M4 0 1.5 3 12 1.5 3", "80:Effects.Decals"};
  setup.arguments = "--audio record --audio-log audio.log";
  const ProgramRun run = RunGame("impact_run", setup);
  EXPECT_TRUE(run.exited_cleanly) << run.log;
  EXPECT_NE(run.log.find("surface 10, effect bullet_hit_stone, cue weapons::wpn_bullet_hits_tile"), std::string::npos)
      << run.log;
  EXPECT_NE(run.log.find("hole ring 3 id 0"), std::string::npos);
  char hit[32];
  std::snprintf(hit, sizeof hit, "cue %08X played", CrcString(0, "weapons::wpn_bullet_hits_tile"));
  EXPECT_NE(run.log.find(hit), std::string::npos) << "the hit cue sounds";
  char whizz[32];
  std::snprintf(whizz, sizeof whizz, "cue %08X played", CrcString(0, "weapons::wpn_bullet_whiz"));
  EXPECT_NE(run.log.find(whizz), std::string::npos) << "a round whizzes past the camera";
  EXPECT_NE(run.log.find("ring 3: "), std::string::npos) << "Effects.Decals lists the hole ring";
  std::ifstream in(home / "audio.log", std::ios::binary);
  const std::string calls((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(calls.find("PlayCue"), std::string::npos);
  std::error_code ec;
  std::filesystem::remove_all(home, ec);
}

}  // namespace
