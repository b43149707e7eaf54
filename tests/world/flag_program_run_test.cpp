// The game program on the sample level "range": once the console sets the
// capture trigger, the gate's capturable node object is listed; a flag
// given to soldier_a travels in his inventory, and when he goes down it
// drops where he lies and waits there, loose, for anyone to take it.
#include <gtest/gtest.h>

#include <string>

#include "shell/program_run_support.h"

namespace {

TEST(FlagProgramRun, AFlagGivenToASoldierIsCarriedAndDropsWhereHeGoesDown) {
  ProgramRunSetup setup;
  setup.script = "1 0 insert\n";  // a pad: without one the level waits for it
  setup.frames = 450;
  setup.launch_command = "range";
  setup.consoles = {"100:Trigger.Set range_capture_go", "150:GameMode.Give soldier_a 15", "151:GameMode.Objects",
                    "300:AI.Health soldier_a 2", "400:GameMode.Objects"};
  const ProgramRun run = RunGame("flag_capture_run", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  ExpectStepsInOrder(run.log, {"capturable node object",
                               "flag 2 picked up by",
                               "GameMode.Give: object 2 of type 15 to soldier_a (inventory 1, 1 items)",
                               "object 0: type 11, holder -1, enabled",
                               "object 1: type 6, holder -1, enabled, items 1, unit",
                               "object 2: type 15, holder 1, carried",
                               "AI.Health: soldier",
                               "flag 2 dropped by",
                               "object 1: type 6, holder -1, enabled, items 0, unit",
                               "object 2: type 15, holder -1, loose"});
  EXPECT_EQ(run.log.find("refuses its share"), std::string::npos) << run.log;
}

}  // namespace
