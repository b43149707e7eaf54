// The real program on the sample level "outpost" with the soldier's world
// commands from the debug console: one soldier carries another, a third
// fires at the Axis guard, and Char.Info, asked for the carried soldier
// only, prints his health, wound, weapon, the team's rounds and who carries
// him. The verbose log shows the carry, the shot and the soldiers it
// passes near.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

#include "game_test_paths.h"
#include "shell/program_run_support.h"

namespace {

size_t Count(const std::string& log, const std::string& text) {
  size_t n = 0;
  for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
  return n;
}

TEST(SoldierWorldProgramRun, ACarryAShotAndCharInfoForOneSoldierInTheProgram) {
  const std::filesystem::path home =
      std::filesystem::temp_directory_path() / ("soldier_world_run_" + std::to_string(std::random_device{}()));
  ProgramRunSetup setup;
  setup.script = "1 0 insert\n";  // a pad: without one the level waits for it
  setup.frames = 120;
  setup.launch_command = "outpost";
  setup.consoles = {"Char.Carry soldier_a soldier_b", "Char.Fire enemy_1 soldier_c", "100:Char.Info soldier_b"};
  setup.home = home;
  const ProgramRun run = RunGame("soldier_world_run", setup);
  std::error_code ec;
  std::filesystem::remove_all(home, ec);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  ExpectStepsInOrder(run.log, {"is carried by", "fires at (", "its shot passes near soldiers", "Char "});
  // Char.Info names one character only, with the soldier's lines.
  const size_t info = run.log.rfind("soldier: team rounds ");
  ASSERT_NE(info, std::string::npos) << run.log;
  EXPECT_NE(run.log.find("carried by 0x", info), std::string::npos);
  EXPECT_EQ(Count(run.log, "soldier: team rounds "), 1u) << run.log;
  EXPECT_NE(run.log.find("soldier: health "), std::string::npos);
}

}  // namespace
