// The real program on the sample level "outpost" with the timed idle
// started from the console: its three takes (Ray glances at Dan, then at
// Luis, then waits) play in order with pauses between them and come round
// again, until the idle is stopped.
#include <gtest/gtest.h>

#include <string>

#include "shell/program_run_support.h"

namespace {

TEST(TimedCinematicProgramRun, TheIdlesTakesPlayInOrderWithPausesUntilItIsStopped) {
  ProgramRunSetup setup;
  setup.script = "1 0 insert\n";
  setup.frames = 600;
  setup.launch_command = "outpost";
  setup.consoles = {"30:Cinematic.Timed idle 0.5 1.0 -1 2", "480:Cinematic.Stop 1"};
  const ProgramRun run = RunGame("timed_idle", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  ExpectStepsInOrder(run.log, {"timed cinematic idle: event 1, mode 2, repeat -1",
                               "timed cinematic 0x793360CC (event 1): take 0 after",
                               "(kind 13) starts with Ray",
                               "timed cinematic 0x793360CC (event 1): take 1 after",
                               "(kind 13) starts with Ray",
                               "timed cinematic 0x793360CC (event 1): take 2 after",
                               "timed cinematic 0x793360CC (event 1): take 0 after",
                               "cinematic event 1 stopped", "cinematic 0x793360CC (event 1) finished"});
  // Each pause after the first take is drawn between the bounds.
  size_t at = run.log.find("(event 1): take 1 after ");
  ASSERT_NE(at, std::string::npos);
  const float pause = std::stof(run.log.substr(at + 24));
  EXPECT_GE(pause, 0.5f);
  EXPECT_LE(pause, 1.0f);
  EXPECT_EQ(CountInLog(run.log, "(event 1) finished"), 1u);
}

}  // namespace
