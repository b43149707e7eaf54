// The console screens in the program's own run on the outpost: Sync.Show
// prints the state sync checksums; a lost link recorded from the console
// brings the network-error screen over the running level, which pauses
// until the pad confirms the screen; an error whose way on is the dashboard
// then hands off with its record logged, and the program ends with the
// dashboard's exit status.
#include <gtest/gtest.h>

#include <string>

#include "app/exit_status.h"
#include "shell/program_run_support.h"

namespace {

TEST(ConsoleScreensProgramRun, TheErrorScreenHoldsTheLevelAndTheDashboardHandOffEndsTheRun) {
  ProgramRunSetup setup;
  setup.launch_command = "outpost";
  setup.frames = 400;
  setup.script =
      "1 0 insert\n"
      "160 0 down ACTION\n"
      "162 0 up ACTION\n"
      "260 0 down ACTION\n"
      "262 0 up ACTION\n";
  setup.consoles = {"60:Sync.Show", "100:UI.OnlineError 0xF0000001", "200:UI.OnlineError 0x80151000"};
  const ProgramRun run = RunGame("console_screens", setup);
  EXPECT_EQ(run.status, kExitDashboard) << run.log;
  ExpectStepsInOrder(run.log, {
                                  "Sync.Show: random ",
                                  "Sync.Show: session sync word ",
                                  "UI.OnlineError: F0000001 recorded: the network link was lost",
                                  "online error F0000001: the network link was lost; way on: restart of the network",
                                  "network-error screen over the running level: the level is paused",
                                  "network-error screen left: the level's pause (running) and menu (closed) are back",
                                  "UI.OnlineError: 80151000 recorded",
                                  "online error 80151000: the network settings need checking; way on: dashboard "
                                  "(reason 6)",
                                  "dashboard hand-off, reason 6: 3072-byte record, words 00000006 (the rest 0)",
                                  "dashboard relaunch: 3072-byte record, words 00000006 (the rest 0)",
                              });
}

}  // namespace
