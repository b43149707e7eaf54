// The airstrike allowances on the program's own path, on the sample level
// "range": the Allies start without strikes, a grant and a set change their
// count and log it, the Axis, never granted any, answers 0 until the
// unlimited-ammunition cheat makes every faction answer 999.
#include <gtest/gtest.h>

#include <string>

#include "shell/program_run_support.h"

namespace {

TEST(AirstrikeAllowanceProgramRun, TheRangesFactionsCountTheirGrantedStrikesAndTheCheatMakesThem999) {
  ProgramRunSetup setup;
  setup.script = "1 0 insert\n";  // a pad: without one the level waits for it
  setup.frames = 200;
  setup.launch_command = "range";
  setup.consoles = {"100:Airstrike.Count Allies", "101:Airstrike.Add Allies 2", "102:Airstrike.Add Allies 1",
                    "103:Airstrike.Count Allies",  "104:Airstrike.Count Axis",   "105:Airstrike.Add Allies 0 1",
                    "106:Airstrike.Add Allies 3",  "107:Cheat.Set 0x80",         "108:Airstrike.Count Axis",
                    "109:Airstrike.Count Allies",  "110:Cheat.Set 0x80 0",       "111:Airstrike.Count Allies"};
  const ProgramRun run = RunGame("airstrike_allowance_run", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  // Allies E531A8FF, Axis 555E9025.
  ExpectStepsInOrder(run.log, {
                                  "airstrikes E531A8FF: 0",
                                  "airstrike allowance E531A8FF: 2",
                                  "airstrike allowance E531A8FF: 2 -> 3",
                                  "airstrikes E531A8FF: 3",
                                  "airstrikes 555E9025: 0",
                                  "airstrike allowance E531A8FF: 3 -> 0",
                                  "airstrike allowance E531A8FF: 0 -> 3",
                                  "airstrike report 41C9A04D for E531A8FF",
                                  "cheat flags 0x00000080",
                                  "airstrikes 555E9025: 999",
                                  "airstrikes E531A8FF: 999",
                                  "cheat flags 0x00000000",
                                  "airstrikes E531A8FF: 3",
                              });
}

}  // namespace
