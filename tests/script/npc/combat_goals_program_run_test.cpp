// The program's own run of "outpost" with the pad script "win.txt": under
// the squad's fire an Axis soldier that can hit his target holds his cover
// with a use-cover action (the engage leaf of the advance branch), each
// decision in the log with its leaf and its branch, and the mission is
// still won.
#include <string>

#include "shell/program_run_support.h"

namespace {

TEST(CombatGoalsProgramRunTest, UnderTheSquadsFireTheAxisEngagesFromCoverAndTheMissionIsWon) {
  ProgramRunSetup setup;
  setup.script_path = GAME_TEST_BINARY_DIR "/data/win.txt";
  setup.frames = 3000;
  setup.launch_command = "outpost";
  const ProgramRun run = RunGame("combat_goals_win", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  ExpectStepsInOrder(run.log, {
                                  "state Game entered",
                                  "decides: CMemberGoalPatrol to (",
                                  "holds cover (options 0x04)",
                                  "decides: CMemberGoalEngage in CMemberGoalAdvance",
                                  "scores left: mission won",
                              });
  // Each decision names its branch.
  EXPECT_NE(run.log.find(") in CMemberGoalIdle"), std::string::npos);
  // The leaves decide for real: none is a stand-in any more.
  for (const char* leaf : {"CMemberGoalEngage", "CMemberGoalAdvanceOnPath", "CMemberGoalFlee",
                           "CMemberGoalReturnToArea", "CMemberGoalUseEmplacedWeapon", "CMemberGoalSnipe"})
    EXPECT_EQ(run.log.find(std::string("stand-in: ") + leaf), std::string::npos) << leaf;
  EXPECT_EQ(run.log.find("armed no next decision"), std::string::npos);
}

}  // namespace
