// The capturable spawn node of the sample level "range" on the program's own
// path: until its trigger is set the gate belongs to nobody, is not blocked
// and shows no objective; once the console sets the trigger, the record sets
// the node up for the Allies, closes the cells leading into the gate's
// region and lists the gate's score objective with its own text.
#include <gtest/gtest.h>

#include <string>

#include "shell/program_run_support.h"

namespace {

TEST(SpawnCaptureProgramRun, TheRangesGateIsBlockedAndShowsItsScoreObjectiveOnceItsTriggerIsSet) {
  ProgramRunSetup setup;
  setup.script = "1 0 insert\n";  // a pad: without one the level waits for it
  setup.frames = 400;
  setup.launch_command = "range";
  setup.consoles = {"100:Spawn.Nodes", "101:Objective.List", "120:Trigger.Set range_capture_go",
                    "200:Spawn.Nodes", "201:Objective.List"};
  const ProgramRun run = RunGame("range_capture_run", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  // The log names the node by its hash; the steps are matched by wording.
  // The training drill's closing objective is listed from the start, not
  // active until the drill's exit.
  ExpectStepsInOrder(run.log, {
                                  "owner no faction",
                                  "1 objectives, 0 active",
                                  "spawn node",
                                  " blocked: 2 cells leading in",
                                  "score objective",
                                  "listed",
                                  "capturable node",
                                  "owner a faction",
                                  "in use, blocked, score objective shown",
                                  "Bring the flag to the gate.",
                                  "2 objectives, 1 active",
                              });
  // Before the trigger the gate is neither blocked nor a scoring place.
  const size_t set = run.log.find(" blocked: 2 cells leading in");
  ASSERT_NE(set, std::string::npos) << run.log;
  EXPECT_EQ(run.log.substr(0, set).find(", blocked"), std::string::npos);
}

}  // namespace
