// Impacts in the game program's own run: "outpost" launched with a pad, a
// burst from the console at the farmhouse's stone wall; the verbose log names
// each impact (surface, effect, cue, ring and id), the hit cue and the
// whizz of rounds passing the camera play through the sound core to the
// recording audio engine, and "Effects.Decals" lists the hole ring in use.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "core/text/crc_string.h"
#include "game_test_paths.h"
#include "shell/program_run_support.h"

namespace {

// A run of "outpost" for 90 frames with the sample pad, in a folder of its
// own under the temporary directory (the caller removes it).
ProgramRunSetup OutpostRun(const char* name) {
  ProgramRunSetup setup;
  setup.home = std::filesystem::temp_directory_path() / (std::string(name) + std::to_string(std::random_device{}()));
  std::filesystem::create_directories(setup.home);
  setup.frames = 90;
  setup.launch_command = "outpost";
  setup.script_path = GAME_TEST_BINARY_DIR "/data/pad.txt";
  return setup;
}

TEST(ImpactProgramRunTest, BurstsAtTheWallAreLoggedHeardAndHoled) {
  ProgramRunSetup setup = OutpostRun("impact_run_");
  const std::filesystem::path home = setup.home;
  // Two bursts across the west yard at the farmhouse's west wall (stone),
  // its outer face at x = -8.2, passing two metres before the camera: each
  // round whizzes by it one time in three.
  setup.consoles = {"Camera.Fixed -12.2 1.5 10 0 0", "40:Weapon.Fire M4 -18 1.5 8 -6 1.5 8",
                    "55:Weapon.Fire M4 -18 1.5 8 -6 1.5 8", "80:Effects.Decals"};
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

// The lines of the log that hold `text`, in order.
std::vector<std::string> LinesWith(const std::string& log, const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);)
    if (line.find(text) != std::string::npos) lines.push_back(line.substr(line.find(text)));
  return lines;
}

// A burst at the wall before an offscreen camera, then the game paused a
// few frames later: the paused frames still draw (the screenshot is taken
// at the end), but nothing advances: the game frame and time, the live
// particles and the decal rings read the same at the pause and 35 frames on.
TEST(ImpactProgramRunTest, ABurstThenAPauseHoldsTheTracersPuffsAndHolesOnScreen) {
  ProgramRunSetup setup = OutpostRun("impact_pause_");
  const std::filesystem::path home = setup.home;
  setup.consoles = {"Camera.Fixed -14 2 8 0 0",      "40:Weapon.Fire M4 -18 1.5 8 -6 1.5 8",
                    "42:Game.Pause",                 "43:Effects.Particles",
                    "43:Effects.Decals",             "85:Game.Pause 1",
                    "85:Effects.Particles",          "85:Effects.Decals"};
  setup.arguments = "--video offscreen --screenshot burst.png";
  const ProgramRun run = RunGame("impact_pause_run", setup);
  std::error_code ec;
  const bool written = std::filesystem::is_regular_file(home / "burst.png", ec);
  std::filesystem::remove_all(home, ec);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  EXPECT_TRUE(written) << "paused frames still draw";
  EXPECT_NE(run.log.find("hole ring 3 id 0"), std::string::npos) << run.log;
  const std::vector<std::string> paused = LinesWith(run.log, "game: paused at game frame ");
  ASSERT_EQ(paused.size(), 2u) << run.log;
  EXPECT_EQ(paused[0], paused[1]) << "the game frame and time stand still";
  const std::vector<std::string> pools = LinesWith(run.log, " replicated; pools ");
  ASSERT_EQ(pools.size(), 2u) << run.log;
  EXPECT_EQ(pools[0], pools[1]) << "the particles stand still";
  std::smatch counts;
  ASSERT_TRUE(std::regex_search(run.log, counts, std::regex(R"((\d+) spawned \((\d+) placed\))")));
  const int spawned = std::stoi(counts[1].str()), placed = std::stoi(counts[2].str());
  EXPECT_GT(spawned, placed) << "the burst's puffs are alive: " << counts[0].str();
  const std::vector<std::string> holes = LinesWith(run.log, "ring 3: ");
  ASSERT_EQ(holes.size(), 2u) << run.log;
  EXPECT_EQ(holes[0], holes[1]) << "the holes neither fade nor go";
  const std::vector<std::string> made = LinesWith(run.log, " shots, ");
  ASSERT_EQ(made.size(), 2u);
  EXPECT_EQ(made[0], made[1]) << "tracers stay in the first effect list while paused";
  EXPECT_EQ(made[0].find(", 0 in the first effect list"), std::string::npos) << made[0];
}

}  // namespace
