// The ambient animals in the game program's own run: "outpost" with the
// camera held by the squad's start, its environment-emitter records making
// the bird emitters and the gnat and fly sources; ravens and chickens spawn
// out of the camera's view, and a burst from the console into the ground
// by them (the impact manager's notes) makes the ravens take off and the
// chickens run. "Effects.Animals" logs them before and after the shot.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "game_test_paths.h"
#include "platform/audio/loopback_test_support.h"
#include "shell/program_run_support.h"

namespace {

struct EmitterLine {
  int alive = -1, limit = -1, flying = -1, running = -1;
};

// The numbers of the `index`-th "[Animals] ... <kind> at" line of the log.
EmitterLine NthEmitterLine(const std::string& log, const std::string& kind, int index) {
  std::istringstream in(log);
  int seen = 0;
  for (std::string line; std::getline(in, line);) {
    const size_t at = line.find("[Animals] ");
    if (at == std::string::npos || line.find(" " + kind + " at (") == std::string::npos) continue;
    if (seen++ != index) continue;
    EmitterLine e;
    const size_t colon = line.find("): ");
    if (colon == std::string::npos) return e;
    std::sscanf(line.c_str() + colon + 3, "%d alive (limit %d), %d flying, %d running", &e.alive, &e.limit,
                &e.flying, &e.running);
    return e;
  }
  return EmitterLine{};
}

TEST(AmbientAnimalsProgramRunTest, RavensAndChickensSpawnOutOfViewAndScatterAfterABurst) {
  ProgramRunSetup setup;
  setup.home = std::filesystem::temp_directory_path() / ("animals_run_" + std::to_string(std::random_device{}()));
  std::filesystem::create_directories(setup.home);
  setup.frames = 240;
  setup.launch_command = "outpost";
  setup.script_path = GAME_TEST_BINARY_DIR "/data/pad.txt";
  // The camera west of the squad looking east: the ravens' field and the
  // chickens' yard lie behind it. The burst goes into the ground between
  // the two boxes.
  setup.consoles = {"Camera.Fixed -20 1.5 -6 0 0", "110:Effects.Animals", "120:Weapon.Fire M4 -22 1.5 -6 -30 0 -4",
                    "124:Effects.Animals", "200:Effects.Animals"};
  const ProgramRun run = RunGame("animals_run", setup);
  EXPECT_TRUE(run.exited_cleanly) << run.log;
  EXPECT_NE(run.log.find("[Animals] emitters 4: buzzards 1, ravens 1, chickens 1, rats 1"), std::string::npos)
      << run.log;
  const EmitterLine ravens_before = NthEmitterLine(run.log, "Ravens", 0);
  // A startled raven lets its idle clip end before the take-off: it is in
  // the air by the last listing, 80 frames after the shot.
  const EmitterLine ravens_after = NthEmitterLine(run.log, "Ravens", 2);
  const EmitterLine chickens_before = NthEmitterLine(run.log, "Chickens", 0);
  const EmitterLine chickens_after = NthEmitterLine(run.log, "Chickens", 1);
  // Spawned within their limits before the shot (the box's floor: 14 and 9).
  EXPECT_GT(ravens_before.alive, 0);
  EXPECT_LE(ravens_before.alive, ravens_before.limit);
  EXPECT_EQ(ravens_before.limit, 14);
  EXPECT_GT(chickens_before.alive, 0);
  EXPECT_EQ(chickens_before.limit, 9);
  EXPECT_EQ(chickens_before.running, 0);
  // After it the ravens take off and the chickens run.
  EXPECT_GT(ravens_after.flying, ravens_before.flying);
  EXPECT_GT(chickens_after.running, 0);
  // The gnats and flies gather at their sources.
  int gnats = -1, flies = -1;
  const size_t insects = run.log.rfind("[Animals] gnats ");
  ASSERT_NE(insects, std::string::npos);
  std::sscanf(run.log.c_str() + insects, "[Animals] gnats %d/100 (%*d sources ready, %*d cooling), flies %d/100", &gnats,
              &flies);
  EXPECT_GT(gnats, 0);
  EXPECT_LE(gnats, 30);
  EXPECT_GT(flies, 0);
  EXPECT_LE(flies, 10);
  std::error_code ec;
  std::filesystem::remove_all(setup.home, ec);
}

// Twenty seconds of the same level heard through the loopback output: the
// ravens caw and the chickens cluck from where they stand, each call a cue
// of the level's ambient bank that starts on a point source, and the output
// written to the WAV file is not silent.
TEST(AmbientAnimalsProgramRunTest, RavensAndChickensCallThroughTheLoopbackOutput) {
  ProgramRunSetup setup;
  setup.home = std::filesystem::temp_directory_path() / ("animals_calls_" + std::to_string(std::random_device{}()));
  std::filesystem::create_directories(setup.home);
  setup.frames = 660;
  setup.launch_command = "outpost";
  setup.consoles = {"Camera.Fixed -20 1.5 -6 0 0"};
  setup.arguments = "--audio loopback --audio-out animals.wav";
  const ProgramRun run = RunGame("animals_calls", setup);
  EXPECT_TRUE(run.exited_cleanly) << run.log;
  EXPECT_NE(run.log.find("an ambient animal calls \"Ambient::amb_crow\" at ("), std::string::npos) << run.log;
  EXPECT_NE(run.log.find("an ambient animal calls \"Ambient::amb_chicken\" at ("), std::string::npos) << run.log;
  EXPECT_EQ(run.log.find("): did not start"), std::string::npos) << run.log;
  std::ifstream in(setup.home / "animals.wav", std::ios::binary);
  const std::string wav((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const uint64_t frames = wav.size() > 44 ? (wav.size() - 44) / 4 : 0;
  ASSERT_GT(frames, 48000u * 10u);
  EXPECT_GT(loopback_test::WavEnergy(wav, 0, frames), 0.0);
  std::error_code ec;
  std::filesystem::remove_all(setup.home, ec);
}

}  // namespace
