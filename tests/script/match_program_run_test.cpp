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
  ExpectStepsInOrder(run.log, {
                                  "Match.Status: 2 factions",
                                  "Trigger.Set range_match",
                                  "tickets 5 -> 3",
                                  "reserves 4, mode 1",
                                  "capture module started",
                                  "hill object",
                                  "ticket trigger",
                                  "-> true",
                                  "module: capture, 2 to win",
                                  "Match.Status: 2 factions",
                              });
  EXPECT_EQ(run.log.find("no timer object made"), std::string::npos);
}

}  // namespace
