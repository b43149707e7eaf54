// The distant bird flocks, blowing paper and falling leaves in the game
// program's own run of "outpost": its environment-emitter records make a
// flock over the hills to the north, paper in the south yard and leaves
// under the yard's tree. With an offscreen window and the camera in the
// south yard looking north, "Effects.Ambient" logs birds born and drawn,
// sheets and leaves near and drawn. They are presentation only: the pad
// script "win.txt" run for 900 frames ends with the same synchronisation
// value with them removed ("Effects.Ambient off") as with them on.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "game_test_paths.h"
#include "shell/program_run_support.h"

namespace {

struct AmbientLine {
  int alive = -1, limit = -1, drawn = -1;
  unsigned started = 0;
  std::string near;
};

// The numbers of the last "<kind> at (...): N of M, K born|started, ..." line.
AmbientLine LastLine(const std::string& log, const std::string& kind) {
  AmbientLine a;
  const size_t at = log.rfind("console: " + kind + " at (");
  if (at == std::string::npos) return a;
  const size_t colon = log.find("): ", at);
  if (colon == std::string::npos) return a;
  char near[8] = {};
  if (kind == "distant birds") {
    std::sscanf(log.c_str() + colon + 3, "%d of %d, %u born, %d drawn", &a.alive, &a.limit, &a.started, &a.drawn);
  } else {
    std::sscanf(log.c_str() + colon + 3, "%d of %d, %u started, %7[a-z], %d drawn", &a.alive, &a.limit, &a.started,
                near, &a.drawn);
    a.near = near;
  }
  return a;
}

// The "synchronisation value XXXXXXXX" of the level's end.
std::string SyncValue(const std::string& log) {
  const std::string key = "synchronisation value ";
  const size_t at = log.rfind(key);
  return at == std::string::npos ? std::string() : log.substr(at + key.size(), 8);
}

TEST(FlocksAndDebrisProgramRunTest, BirdsCrossTheSkyAndPaperAndLeavesDrawInTheYard) {
  ProgramRunSetup setup;
  setup.home = std::filesystem::temp_directory_path() / ("flocks_run_" + std::to_string(std::random_device{}()));
  std::filesystem::create_directories(setup.home);
  setup.frames = 300;
  setup.launch_command = "outpost";
  setup.script_path = GAME_TEST_BINARY_DIR "/data/pad.txt";
  // The camera in the south yard, 1.5 m up, looking north over the yard
  // toward the hills.
  setup.consoles = {"Camera.Fixed 2 1.5 -22 90 0", "290:Effects.Ambient"};
  setup.arguments = "--video offscreen --screenshot flocks.png";
  const ProgramRun run = RunGame("flocks_run", setup);
  std::error_code ec;
  const bool written = std::filesystem::is_regular_file(setup.home / "flocks.png", ec);
  std::filesystem::remove_all(setup.home, ec);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  EXPECT_TRUE(written);
  EXPECT_NE(run.log.find("1 distant bird flocks"), std::string::npos) << run.log;
  EXPECT_NE(run.log.find("1 paper emitters, 8 sheets; 1 leaf emitters"), std::string::npos) << run.log;
  const AmbientLine birds = LastLine(run.log, "distant birds");
  EXPECT_EQ(birds.limit, 12);
  EXPECT_GT(birds.started, 0u);
  EXPECT_GT(birds.alive, 0);
  EXPECT_LE(birds.alive, 12);
  EXPECT_GT(birds.drawn, 0) << "birds ahead of the camera are drawn";
  const AmbientLine paper = LastLine(run.log, "paper");
  EXPECT_EQ(paper.limit, 8);
  EXPECT_EQ(paper.near, "near");
  EXPECT_GT(paper.drawn, 0);
  const AmbientLine leaves = LastLine(run.log, "leaves");
  EXPECT_EQ(leaves.limit, 6);
  EXPECT_GT(leaves.alive, 0);
  EXPECT_LE(leaves.alive, 6);
  EXPECT_EQ(leaves.near, "near");
  EXPECT_GT(leaves.drawn, 0);
}

TEST(FlocksAndDebrisProgramRunTest, TheWinScriptEndsWithTheSameSyncValueWithTheAmbientEffectsOff) {
  ProgramRunSetup on;
  on.script_path = GAME_TEST_BINARY_DIR "/data/win.txt";
  on.frames = 900;
  on.launch_command = "outpost";
  on.consoles = {"Effects.Ambient", "899:Effects.Ambient"};
  ProgramRunSetup off = on;
  off.consoles = {"Effects.Ambient off", "899:Effects.Ambient"};
  const ProgramRun with = RunGame("flocks_sync_on", on);
  const ProgramRun without = RunGame("flocks_sync_off", off);
  ASSERT_TRUE(with.exited_cleanly) << with.log;
  ASSERT_TRUE(without.exited_cleanly) << without.log;
  EXPECT_NE(with.log.find("1 distant bird flocks"), std::string::npos) << with.log;
  EXPECT_NE(without.log.find("ambient effects off: 4 removed"), std::string::npos) << without.log;
  EXPECT_NE(without.log.find("0 distant bird flocks, 0 birds"), std::string::npos) << without.log;
  const std::string value = SyncValue(with.log);
  ASSERT_EQ(value.size(), 8u) << with.log;
  EXPECT_EQ(value, SyncValue(without.log));
}

}  // namespace
