// The program's own run of "outpost" with the pad script "gate.txt": the
// garrison patrols its beat round the building's east room from the start,
// each decision in the log with the goal chosen and its destination; the
// gate's alarm gives the Axis group its random-advance order (its gunners
// stay with the posts that man them meanwhile); once the fight at the gate
// reaches the squad that has seen him, a garrison soldier without a target
// of his own turns toward it; the console prints a member's tree with the
// branch he chose. The members come up with their
// kinds; a regular's courage falls when his officer dies.
#include <cstdio>
#include <string>

#include "core/text/crc_string.h"
#include "shell/program_run_support.h"

namespace {

// A name's hash as the log writes it.
std::string HashText(const char* name) {
  char text[12];
  std::snprintf(text, sizeof text, "%08X", CrcString(0, name));
  return text;
}

TEST(GoalsProgramRunTest, TheGarrisonPatrolsItsBeatAndTheConsoleShowsItsTree) {
  ProgramRunSetup setup;
  setup.script_path = GAME_TEST_BINARY_DIR "/data/gate.txt";
  setup.frames = 1500;
  setup.launch_command = "outpost";
  setup.consoles = {"300:Trigger.Set gate_alarm", "900:Group.Goals garrison_1", "900:Group.Goals nobody"};
  const ProgramRun run = RunGame("goals_gate", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  const std::string garrison = "member soldier " + HashText("garrison_1");
  const std::string patrol_tree = garrison + ": goal tree built for order " + HashText("garrison_patrol");
  const std::string patrols = garrison + " decides: CMemberGoalPatrol to (";
  const std::string hold = "takes order 0x" + HashText("axis_hold");
  ExpectStepsInOrder(run.log, {
                                  "state Game entered",
                                  patrol_tree.c_str(),
                                  patrols.c_str(),
                                  "manual trigger gate_alarm",
                                  hold.c_str(),
                                  "Group.Goals garrison_1: CMemberGoalRoot",
                                  "Group.Goals garrison_1:     CMemberGoalTakeCover",
                                  "Group.Goals garrison_1:     CMemberGoalAdvanceToCover",
                                  "Group.Goals: no member soldier named nobody",
                              });
  // The garrison walks on along its beat, corner after corner.
  size_t corners = 0;
  for (const char* corner : {"(2.00, 0.00, 10.00)", "(2.00, 0.00, 6.00)", "(6.00, 0.00, 6.00)", "(6.00, 0.00, 10.00)"})
    corners += run.log.find(garrison + " decides: CMemberGoalPatrol to " + corner) != std::string::npos ? 1 : 0;
  EXPECT_GE(corners, 2u);
  // The tree marks the branch of the last decision: his comrades at the gate
  // fight the squad, whose soldiers have seen him, and he has no target of his
  // own, so he turns toward their enemy.
  const std::string faces = garrison + " decides: CMemberGoalFaceSquadThreat in CMemberGoalSearch";
  ExpectStepsInOrder(run.log, {
                                  hold.c_str(),
                                  faces.c_str(),
                                  "Group.Goals garrison_1: CMemberGoalRoot",
                                  "Group.Goals garrison_1: * CMemberGoalSearch",
                                  "Group.Goals garrison_1: *   CMemberGoalFaceSquadThreat",
                                  "Group.Goals garrison_1:     CMemberGoalAimAtTarget",
                                  "Group.Goals garrison_1:   CMemberGoalIdle",
                              });
  // Decisions come when an action ends or a trigger fires, not every frame.
  EXPECT_LT(CountInLog(run.log, garrison + " decides:"), 200u);
  // Every decision armed the next one.
  EXPECT_EQ(run.log.find("armed no next decision"), std::string::npos);
}

TEST(GoalsProgramRunTest, TheMembersComeUpByRankAndARegularLosesHeartWhenHisOfficerFalls) {
  ProgramRunSetup setup;
  setup.script_path = GAME_TEST_BINARY_DIR "/data/gate.txt";
  setup.frames = 1500;
  setup.launch_command = "outpost";
  setup.consoles = {"300:Trigger.Set gate_alarm",     "600:Group.Member garrison_1", "600:Group.Member garrison_2",
                    "610:AI.Health garrison_1 4",     "620:Group.Member garrison_2", "1400:Group.Member enemy_2",
                    "1400:Group.Member nobody"};
  const ProgramRun run = RunGame("members_gate", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  const std::string elite = "member soldier " + HashText("enemy_2") + " comes up as CMemberElite, guts 10.00";
  ExpectStepsInOrder(run.log, {
                                  "manual trigger gate_alarm",
                                  elite.c_str(),
                                  "Group.Member garrison_1: CMemberOfficer guts 3.00 triggers 6/6 ready",
                                  "Group.Member garrison_2: CMemberRegular guts 11.00 triggers 6/6 ready",
                                  "AI.Health: soldier",
                                  "Group.Member garrison_2: CMemberRegular guts 5.00",
                                  "Group.Member enemy_2: CMemberElite guts 10.00",
                                  "Group.Member: no member soldier named nobody",
                              });
}

}  // namespace
