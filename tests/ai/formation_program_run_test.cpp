// The game program on the sample "outpost" with a move record sent from the
// debug console: the order reaches the AI manager through the game
// messages, the team lines up behind the sandbags, each member walks to its
// slot, the leader signals, and the run ends in a screenshot of the team in
// formation.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

#include "shell/program_run_support.h"
#include "game_test_paths.h"

namespace {

TEST(FormationProgramRun, AConsoleMoveRecordLinesTheTeamUpAtTheSandbagsAndEndsInAScreenshot) {
  const std::filesystem::path home =
      std::filesystem::temp_directory_path() / ("formation_shot_" + std::to_string(std::random_device{}()));
  ProgramRunSetup setup;
  setup.script = "1 0 insert\n";  // a pad: without one the level waits for it
  setup.frames = 600;
  setup.launch_command = "outpost";
  setup.consoles = {"Net.Send 1 0.0 0.0 0.0 0.0 0.0 0.0 -5.0 0.0 -7.2 Alpha 0 -1 -1"};
  setup.arguments = "--video offscreen --screenshot formation.png";
  setup.home = home;
  const ProgramRun run = RunGame("formation_shot_run", setup);
  std::error_code ec;
  const bool written = std::filesystem::is_regular_file(home / "formation.png", ec);
  const auto bytes = written ? std::filesystem::file_size(home / "formation.png", ec) : 0;
  std::filesystem::remove_all(home, ec);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  ExpectStepsInOrder(run.log, {"Net.Send: a team move record appended",
                               "move order: team 59D598FC (buddy -1, mode 0) to (-5.00, 0.00, -7.20)",
                               "hand signal: unit",
                               "move formation: team 59D598FC kind 1 anchor (-5.00, 0.00, -7.50)",
                               "to slot 3 at (-5.00, 0.00, -7.50)",
                               "move formation: team 59D598FC done (kind 1)"});
  // Alpha's four and its squad leader, who takes slot 4 of the line.
  EXPECT_EQ(CountInLog(run.log, "move formation: unit"), 5u) << run.log;
  EXPECT_TRUE(written);
  EXPECT_GT(bytes, 0u);
}

}  // namespace
