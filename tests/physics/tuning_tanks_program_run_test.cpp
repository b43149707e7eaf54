// The driving tuning's overlay group on the program's own path: nothing in
// the standard flow registers it, the console's Tuning.Tanks does, once, and
// can open the overlay; the group and its values outlive the level's
// restart.
#include <gtest/gtest.h>

#include <string>

#include "shell/program_run_support.h"

namespace {

TEST(TuningTanksProgramRun, TheConsoleRegistersTheTanksGroupOnce) {
  ProgramRunSetup setup;
  setup.script = "1 0 insert\n";  // a pad: without one the level waits for it
  setup.frames = 420;
  setup.launch_command = "outpost";
  setup.consoles = {"100:Tuning.Tanks", "101:Tuning.Tanks open", "102:Tuning.Tanks shut", "120:Game.Restart",
                    "400:Tuning.Tanks"};
  const ProgramRun run = RunGame("tuning_tanks_run", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  // Each value's line under the group: indented by 10, then " NAME: value".
  const std::string indent = "tuning" + std::string(12, ' ');
  const std::string speed = indent + "MAX_SPEED: ", backup = indent + "MAX_BACKUP_DIST: ",
                    stuck = indent + "STUCK_MAX_TIME: ";
  ExpectStepsInOrder(run.log, {
                                  "tuning +Tanks (20 values, registered)",
                                  speed.c_str(),
                                  backup.c_str(),
                                  stuck.c_str(),
                                  "tuning +Tanks (20 values, already registered)",
                                  "tuning overlay open",
                                  "usage: Tuning.Tanks [open]",
                                  "state Game restarted",
                                  "tuning +Tanks (20 values, already registered)",
                                  speed.c_str(),
                                  stuck.c_str(),
                              });
}

}  // namespace
