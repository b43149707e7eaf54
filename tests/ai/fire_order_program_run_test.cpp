// The game program on the sample "outpost" driven by the pad script
// "fire.txt": X appends a fire order of Alpha, the order is applied at its
// turn on the AI manager's fire-order handler, which queues the automatic
// fire, and the automatic fire queues the team fire on the team.
#include <fstream>
#include <iterator>
#include <string>

#include "shell/program_run_support.h"
#include "game_test_paths.h"

namespace {

TEST(FireOrderProgramRun, XAppendsAFireOrderThatQueuesTheAutomaticAndTheTeamFire) {
  ProgramRunSetup setup;
  // The press at its old frame: the sample script holds it back for the
  // range's picture.
  setup.script = SampleScriptWithMoves("fire.txt", {{"850 0 down X", "300"}, {"852 0 up X", "302"}});
  ASSERT_FALSE(setup.script.empty());
  setup.frames = 420;
  setup.launch_command = "outpost";
  setup.consoles = {"400:AI.FireGroups Alpha"};
  const ProgramRun run = RunGame("fire_run", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  ExpectStepsInOrder(run.log, {
                                  "InputActionTeamFireOrder",
                                  "order fire: kind 2 appended",
                                  "records applied (first: fire order)",
                                  "AI manager received FireOrderMessage",
                                  "handled by CAIManager::OnFireOrder",
                                  "fire order: queued CAITeamAutoFireAction",
                                  "fire order: voice event 97F38BC7",
                                  "fire order: voice event 5D8E2787",
                                  "fire order: answer 3 (automatic fire queued)",
                                  "queued CAITeamFireAction",
                                  "AI.FireGroups: team Alpha CanFireAt",
                                  "2 wanted: fire",
                              });
  EXPECT_EQ(CountInLog(run.log, "stand-in: CAIManager::OnFireOrder"), 0u);
}

}  // namespace
