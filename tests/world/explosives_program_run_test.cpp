// The game program on the sample level "range": an explosive given to
// soldier_a is planted at the target placed over his post; its fuse runs
// out, the blast in the target's area destroys the target; a match timer
// counts down, shows its time and ends, setting its end trigger.
#include <gtest/gtest.h>

#include <string>

#include "shell/program_run_support.h"

namespace {

TEST(ExplosivesProgramRun, AChargePlantedAtTheTargetDestroysItAndTheMatchTimerRunsOut) {
  ProgramRunSetup setup;
  setup.script = "1 0 insert\n";  // a pad: without one the level waits for it
  setup.frames = 420;
  setup.launch_command = "range";
  setup.consoles = {"100:GameMode.Timer 5 range_match_over",
                    "101:GameMode.Give soldier_a 17",
                    "102:GameMode.Target range_charge range_charge_box 2",
                    "103:GameMode.Objects",
                    "110:GameMode.Use soldier_a range_charge",
                    "111:GameMode.Objects",
                    "250:GameMode.Objects",
                    "400:GameMode.Objects"};
  const ProgramRun run = RunGame("explosives_run", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  ExpectStepsInOrder(run.log, {"GameMode.Timer: object",
                               "GameMode.Give: object",
                               "explosive target",
                               "enabled (0 of 1 detonations)",
                               "shows 0:04",
                               "armed with a fuse of 2.0 s",
                               "planted at target",
                               "GameMode.Use: soldier_a used object",
                               "type 17, holder -1, armed (fuse)",
                               "detonates at",
                               "detonation 1 of 1",
                               "destroyed",
                               "type 16, holder -1, destroyed",
                               "ran out",
                               "type 9, holder -1, disabled, items 0, shows 0:00"});
  EXPECT_EQ(run.log.find("refuses its share"), std::string::npos) << run.log;
}

}  // namespace
