// The game program on the sample "outpost": Alpha's idle soldiers look
// round. Their scanners pause and sweep, each sweep within the largest scan
// angle of the look direction, and the console's "AI.Scan" shows one
// soldier's scanner changing from frame to frame.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "game_test_paths.h"
#include "shell/program_run_support.h"

namespace {

TEST(ScannerProgramRun, AlphasIdleSoldiersSweepWithinTheLargestAngle) {
  ProgramRunSetup setup;
  setup.script = "1 0 insert\n";  // a pad: without one the level waits for it
  setup.frames = 600;
  setup.launch_command = "outpost";
  // Soldier_a's first pauses and sweeps, before the fight with the Axis
  // group (which holds its scanner while its actions run).
  for (int frame = 30; frame <= 170; frame += 10)
    setup.consoles.push_back(std::to_string(frame) + ":AI.Scan soldier_a");
  const ProgramRun run = RunGame("scanner_run", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;

  // Every sweep keeps within +-75 degrees (the outpost's SCANNING_MAXSCANANGLE).
  int sweeps = 0;
  std::istringstream lines(run.log);
  std::string line;
  std::set<std::string> states;
  while (std::getline(lines, line)) {
    const size_t at = line.find("scanner: soldier ");
    if (at != std::string::npos && line.find(" sweeps ") != std::string::npos) {
      ++sweeps;
      char side[8] = {};
      float angle = 0.0f;
      const size_t from = line.find(" sweeps ");
      ASSERT_EQ(std::sscanf(line.c_str() + from, " sweeps %7s %f rad", side, &angle), 2) << line;
      const float degrees = angle * 57.29578f;
      if (std::string(side) == "left") {
        // A left end that a team-mate or the wall takes whole stays at the
        // look direction (0).
        EXPECT_GE(degrees, 0.0f) << line;
        EXPECT_LE(degrees, 75.01f) << line;
      } else {
        // A soldier of a team turns by a negative angle; one alone by
        // 2 pi less the largest angle.
        const float turn = degrees < 0.0f ? degrees : degrees - 360.0f;
        EXPECT_LT(turn, 0.0f) << line;
        EXPECT_GE(turn, -75.01f) << line;
      }
    }
    const size_t console = line.find("AI.Scan: soldier ");
    if (console != std::string::npos) {
      // The console's text without the log's prefix.
      states.insert(line.substr(console));
    }
  }
  EXPECT_GE(sweeps, 4) << "the soldiers should sweep in 600 frames";
  // The console shows the scanner in more than one state over the run.
  EXPECT_GE(states.size(), 3u) << LinesHolding(run.log, {"AI.Scan"});
  EXPECT_NE(LinesHolding(run.log, {"AI.Scan: soldier"}).find("sweeping"), std::string::npos);
  EXPECT_NE(LinesHolding(run.log, {"AI.Scan: soldier"}).find("pausing"), std::string::npos);
}

}  // namespace
