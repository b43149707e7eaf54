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
  setup.script_path = GAME_TEST_BINARY_DIR "/data/fire.txt";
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
