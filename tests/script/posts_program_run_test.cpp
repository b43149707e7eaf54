// The program's own runs of "outpost" with its posts: the gate's alarm
// switches the Axis encounter on, its two soldiers come in at the gate node
// and man their posts, the line post fires its cycles along the squad's
// line, the guard walks its beat once the yard is taken; with the gate post
// down its line gunner leaves the line to its group's AI, whose goals send
// him into cover from the squad that sees him from the yard east of the
// farmhouse while the squad fires on the line, the pool is dry, and the
// guard's fall wins the mission: the
// score screen, then the front end. A second run loses from the console
// while the posts fire.
#include "shell/program_run_support.h"

namespace {

TEST(PostsProgramRunTest, TheSquadDownsThePostsAndTheGuardAndWins) {
  const ProgramRun run =
      // The squad fires only on the order: left to itself it answers the
      // posts' fire and downs the gate's guard before the order comes. The
      // garrison looks round: one of its two downs soldier_a on the walk in
      // (about frame 450), the other fires on soldier_b in the yard from
      // about frame 900 and downs him at about frame 1260, the squad then
      // down. The guard falls 100 frames after the order, while soldier_b
      // still stands.
      RunOutpost("posts_win", "1 0 insert\n", 1500,
                 {"10:AI.SelfPreservation Alpha off", "10:AI.SelfPreservation Bravo off", "100:Trigger.Set gate_alarm",
                  "300:Char.Walk 26 6", "850:Char.Wound 4 enemy_2",
                  "1050:AI.TeamFire Alpha 10 1.5 11", "1150:Char.Wound 4 enemy_1", "1320:Script.Posts"});
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  ExpectStepsInOrder(run.log, {
                                  "state Game entered",
                                  "score.ini: 16 score weights read",
                                  "Trigger.Set gate_alarm",
                                  "group 0xC33BE5E1 takes order 0xA794C405: kind 0",
                                  "encounter D632E8B8 switched on",
                                  "spawned: core 0FBC65A3 at node 5F568DD5",
                                  "post 0x5D368B69 manned by 0x0FBC65A3",
                                  "spawned: core 0B7D7814 at node 5F568DD5, point 2, pool left 0",
                                  "post 0xF085837B manned by 0x0B7D7814: target mode 1, fire mode 3",
                                  "post 0xF085837B cycle 1: fire mode 3 at (-13.0, 0.0, -1.0), shot limit 1",
                                  " shot 1 at ",
                                  "post 0xF085837B cycle 2: fire mode 3 at (-12.0, 0.0, -4.0)",
                                  "objective 0x44EC7EE5 completed: 100 points",
                                  "path walker 0xD98BCC73: 0x02FF437A walks path 0x852E21AE (3 points)",
                                  "Char.Wound 4 enemy_2",
                                  "soldier 0x0FBC65A3 falls dead",
                                  "behaviour 0xC8FD0DF3: unit 0x0B7D7814 goes to its group AI",
                                  "member soldier 0B7D7814 decides: CMemberGoalTakeCover",
                                  "AI.TeamFire: team 59D598FC queued CAITeamFireAction",
                                  "Char.Wound 4 enemy_1",
                                  "objective 0xD4FA2ED2 completed: 200 points",
                                  "win behaviour 0x84E75DEB ends the mission: winner 0xE531A8FF",
                                  "mission over: won",
                                  "screen 80 ScoreOverviewUI",
                                  "post 0xF085837B unit 0x0B7D7814 target 0x514DA863 mode 1 fire 3",
                                  "state Shell entered",
                              });
  EXPECT_EQ(run.log.find("names no "), std::string::npos) << run.log;
  EXPECT_EQ(run.log.find("lose behaviour 0x8D69E7B7: defeat"), std::string::npos);
}

TEST(PostsProgramRunTest, TheDefeatTriggerLosesTheMissionWhileThePostsFire) {
  const ProgramRun run = RunOutpost("posts_lose", "1 0 insert\n", 1000,
                                    {"100:Trigger.Set gate_alarm", "700:Trigger.Set tDefeat"});
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  ExpectStepsInOrder(run.log, {
                                  "state Game entered",
                                  "encounter D632E8B8 switched on",
                                  "post 0xF085837B manned by 0x0B7D7814",
                                  "post 0xF085837B cycle 1: fire mode 3",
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
