// The game program on its own path through the range's match step: before
// it the console's Match.Status shows the level's factions and slots and no
// module; once "range_match" is set from the console the Axis slot loses two
// tickets, the ticket trigger sees the slot at three and raises its trigger,
// the reserves module sets the Axis reserves, the capture module is added
// and runs, and the hill over Alpha's line passes to the Allies, whose held
// time grows; a second Match.Status shows it all.
#include <string>

#include "shell/program_run_support.h"

namespace {

TEST(MatchProgramRun, TheRangeMatchStepChangesTicketsRunsItsModuleAndGivesTheHillToAlpha) {
  ProgramRunSetup setup;
  setup.script = "1 0 insert\n";
  setup.frames = 200;
  setup.launch_command = "range";
  setup.consoles = {"40:Match.Status", "60:Trigger.Set range_match", "180:Match.Status"};
  const ProgramRun run = RunGame("match_range_run", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  // Allies E531A8FF, Axis 555E9025 and its slot 0D31DBD6, "NO_FACTION" E44CCDE9.
  ExpectStepsInOrder(run.log, {
                                  "slot 0D31DBD6: tickets 5, 1 groups",
                                  "Match.Status: 4 factions, 2 slots, 0 modules, 0 timers",
                                  "Trigger.Set range_match",
                                  "slot 0D31DBD6 tickets 5 -> 3",
                                  "faction 555E9025: reserves 4, mode 1",
                                  "capture module started: 1 objects at start, 2 to win",
                                  "hill object 0x",
                                  "control E44CCDE9 -> E531A8FF",
                                  "ticket trigger",
                                  "count 3 against 3 -> true",
                                  "faction 555E9025: reserves 4, mode 1, 1 slots",
                                  "slot 0D31DBD6: tickets 3, 1 groups",
                                  "module: capture, 0 stands, 2 to win",
                                  "controller E531A8FF, condition 1; E531A8FF",
                                  "Match.Status: 4 factions, 2 slots, 1 modules, 0 timers",
                              });
  // The hill was held from its first update on.
  EXPECT_NE(run.log.find("E531A8FF 4.0 s"), std::string::npos);
}

}  // namespace
