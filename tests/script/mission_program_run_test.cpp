// The program's own run of the sample mission on "outpost": its behaviour
// records are created, the yard objective opens at the start and is done
// once the squad walks into the yard, the guard objective opens then and is
// done when the guard goes down, and the Allies' win ends the mission with
// the score screen and the front end after it. A guard who falls before the
// yard is reached completes his objective only once it opens. A run sets
// "tDefeat" from the console and loses the same way.
#include "shell/program_run_support.h"

namespace {

TEST(MissionProgramRunTest, TheSquadTakesTheYardAndTheGuardAndWins) {
  const ProgramRun run = RunOutpost("mission_win", "1 0 insert\n", 1300,
                                    {"400:Char.Walk 18 6", "900:Char.Wound 4 enemy_1", "1000:Mission.Objectives"});
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  ExpectStepsInOrder(run.log, {
                                  "state Game entered",
                                  "[CSetLevelGlobalsDescriptor] name 0xD1FBE68E enabled: created",
                                  "[CActivateObjectiveDescriptor] name 0x44EC7EE5 enabled: created",
                                  "[CWinBehaviorDescriptor] name 0xFDA7EA71 enabled: created",
                                  "[CLoseBehaviorDescriptor] name 0x8D69E7B7 enabled: created",
                                  "objective 0x44EC7EE5 opened",
                                  "par of faction 0xE531A8FF set: kill par 0.015",
                                  // Alpha's five, Bravo's two, the guard and the garrison's two.
                                  // The patroller of the garrison is mid-step
                                  // on his beat and refuses the walk.
                                  "Char.Walk: 9 of 10 soldiers on their way",
                                  "objective 0x44EC7EE5 completed: 100 points",
                                  "objective 0x44EC7EE5 closed",
                                  "objective 0xD4FA2ED2 opened",
                                  "Char.Wound: 1 soldiers to health state 4",
                                  "objective 0xD4FA2ED2 completed: 200 points",
                                  "win behaviour 0x84E75DEB ends the mission: winner 0xE531A8FF",
                                  "mission end: won, winner 0xE531A8FF, text 0x00000000, par set",
                                  "mission over: won",
                                  "screen 80 ScoreOverviewUI",
                                  "scored 0x44EC7EE5 points 100 faction 0xE531A8FF achieved 1",
                                  "scored 0xD4FA2ED2 points 200 faction 0xE531A8FF achieved 1",
                                  "total faction 0xE531A8FF 300",
                                  "state Shell entered",
                              });
  EXPECT_EQ(run.log.find("lose behaviour 0x8D69E7B7: defeat"), std::string::npos);
}

TEST(MissionProgramRunTest, AGuardDownBeforeTheYardCountsOnlyOnceHisObjectiveOpens) {
  // The guard falls first; then the first fire team's leaders walk into the
  // yard.
  const ProgramRun run = RunOutpost("mission_guard_first", "1 0 insert\n", 1000,
                                    {"300:Char.Wound 4 enemy_1", "400:AI.Path Alpha 1 4 0 2",
                                     "400:AI.Path Alpha 2 4 0 2"});
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  ExpectStepsInOrder(run.log, {
                                  "state Game entered",
                                  "objective 0x44EC7EE5 opened",
                                  "Char.Wound: 1 soldiers to health state 4",
                                  "level trigger guard_down (Down, CDownTrigger) turned true",
                                  "AI.Path: unit ",
                                  "objective 0x44EC7EE5 completed: 100 points",
                                  "objective 0xD4FA2ED2 opened",
                                  "objective 0xD4FA2ED2 completed: 200 points",
                                  "mission end: won, winner 0xE531A8FF",
                                  "state Shell entered",
                              });
  // Completed once, after it opened: nothing of it before the yard.
  EXPECT_EQ(CountInLog(run.log, "objective 0xD4FA2ED2 completed"), 1u);
  EXPECT_LT(run.log.find("objective 0xD4FA2ED2 opened"), run.log.find("objective 0xD4FA2ED2 completed"));
}

TEST(MissionProgramRunTest, SettingTheDefeatTriggerLosesTheMission) {
  const ProgramRun run = RunOutpost("mission_lose", "1 0 insert\n", 900, {"700:Trigger.Set tDefeat"});
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  ExpectStepsInOrder(run.log, {
                                  "state Game entered",
                                  "objective 0x44EC7EE5 opened",
                                  "Trigger.Set tDefeat",
                                  "lose behaviour 0x8D69E7B7: defeat text 0x3762B11F, lost at once",
                                  "mission end: lost, winner 0x00000000, text 0x3762B11F",
                                  "mission over: no winner",
                                  "screen 80 ScoreOverviewUI",
                                  "state Shell entered",
                              });
  EXPECT_EQ(run.log.find("ends the mission"), std::string::npos);
}

}  // namespace
