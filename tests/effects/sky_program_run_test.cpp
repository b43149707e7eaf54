// The sky and its storm in the game program's own run: "outpost" launched
// with a pad, its sky file read at the level start, the storm's first strike
// on the level's first frame and its thunder played through the sound core
// to the recording audio engine, whose call log holds the cue's start.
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

TEST(SkyProgramRunTest, TheOutpostsStormSoundsItsThunderInTheProgramsRun) {
  const std::filesystem::path home =
      std::filesystem::temp_directory_path() / ("sky_run_" + std::to_string(std::random_device{}()));
  std::filesystem::create_directories(home);
  ProgramRunSetup setup;
  setup.home = home;
  setup.frames = 120;
  setup.launch_command = "outpost";
  setup.script_path = GAME_TEST_BINARY_DIR "/data/pad.txt";
  setup.consoles = {"100:Sky.Show", "101:Render.Lights"};
  setup.arguments = "--audio record --audio-log audio.log";
  const ProgramRun run = RunGame("sky_run", setup);
  EXPECT_TRUE(run.exited_cleanly) << run.log;
  EXPECT_NE(run.log.find("level.sky: 10 blocks, fog 0 (60.0 to 320.0, colour FF96A0AF), visibility 450.0, 3 strikes"),
            std::string::npos)
      << run.log;
  char thunder[32];
  std::snprintf(thunder, sizeof thunder, "cue %08X played", CrcString(0, "ambient::thunder"));
  EXPECT_NE(run.log.find(thunder), std::string::npos) << "the thunder sounds within four seconds";
  // The ground strike's light of a quarter second came and went: more
  // lights were added than the level's own that still live.
  const size_t lights = run.log.find("Render.Lights: ");
  ASSERT_NE(lights, std::string::npos) << run.log;
  unsigned live = 0, added = 0;
  ASSERT_EQ(std::sscanf(run.log.c_str() + lights, "Render.Lights: %u live, %u added", &live, &added), 2);
  EXPECT_GT(added, live) << "the ground strike lights the level";
  EXPECT_NE(run.log.find("\tDynLightDelay(8.000000);"), std::string::npos) << "Sky.Show prints the storm";
  std::ifstream in(home / "audio.log", std::ios::binary);
  const std::string calls((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(calls.find("PlayCue"), std::string::npos);
  std::error_code ec;
  std::filesystem::remove_all(home, ec);
}

}  // namespace
