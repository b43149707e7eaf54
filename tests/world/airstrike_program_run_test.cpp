// The airstrike on the program's own path, on the sample level "outpost":
// a strike called by console for the unit the player controls flies in,
// kills the hostile soldiers within 20 m of its target north of the building
// (the two that stand there when it arrives) through its firing windows,
// reports and flies out; a second call while it flies is refused.
#include <gtest/gtest.h>

#include <string>

#include "shell/program_run_support.h"

namespace {

TEST(AirstrikeProgramRun, ACalledStrikeFliesInKillsItsTargetsAndFliesOut) {
  ProgramRunSetup setup;
  setup.script = "1 0 insert\n";  // a pad: without one the level waits for it
  setup.frames = 1500;
  setup.launch_command = "outpost";
  setup.consoles = {"100:Airstrike.Status",       "101:Airstrike.Call 8 0 27", "102:Airstrike.Add Allies 1",
                    "103:Airstrike.Call 8 0 27",  "104:Airstrike.Call 8 0 27", "600:Airstrike.Status",
                    "1450:Airstrike.Status"};
  const ProgramRun run = RunGame("airstrike_run", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  ExpectStepsInOrder(run.log, {
                                  "airstrike: aircraft ready at -40.0 25.0 -40.0",
                                  "airstrike state 0 ready 1",
                                  "airstrike request refused (no allowance for E531A8FF)",
                                  "airstrike call 8.00 0.00 27.00: refused",
                                  "airstrike allowance E531A8FF: 1",
                                  "airstrike report",
                                  "AIRSTRIKE_TargetRegistered",
                                  "airstrike inbound on 8.00 0.00 27.00",
                                  "airstrike call 8.00 0.00 27.00: accepted",
                                  "airstrike request refused (a strike flies)",
                                  "airstrike call 8.00 0.00 27.00: refused",
                                  "airstrike targets: 2 units, 0 props",
                                  "by airstrike",
                                  "airstrike kills unit",
                                  "airstrike state 3",
                                  "airstrike targets 1/2 units",
                                  "by airstrike",
                                  "airstrike kills unit",
                                  "AIRSTRIKE_StrikeDone",
                                  "airstrike done:", "2 kills",
                                  "airstrike state 0 ready 1",
                              });
}

}  // namespace
