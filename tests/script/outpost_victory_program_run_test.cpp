// The program's own run of "outpost" with the pad script "win.txt", the pad
// alone playing: Alpha walks east along the south yard, the fire order of
// its first buddy team downs the guard while the garrison in the farmhouse
// turns toward the squad and fires on it from the building, the squad goes
// on in two moves to the approach of the northern gate, which brings the
// gate's encounter in; its two gunners man their posts and fire, the squad
// downs the first by fire and the second with a grenade thrown from the pad,
// walks into the yard and the mission script wins the mission; its ending movie plays, the score screen shows
// the run's own statistics and the pad leaves it for the front end. A second run of the
// same script ends with the same synchronisation value and the same events.
#include <cstdio>
#include <set>
#include <string>

#include "core/text/crc_string.h"
#include "shell/program_run_support.h"

namespace {

std::string HashText(const char* name) {
  char text[12];
  std::snprintf(text, sizeof text, "%08X", CrcString(0, name));
  return text;
}

// The functions the run's log names as stand-ins ("stand-in: NAME").
std::set<std::string> StandInsNamed(const std::string& log) {
  std::set<std::string> names;
  const std::string mark = "stand-in: ";
  for (size_t at = log.find(mark); at != std::string::npos; at = log.find(mark, at + 1)) {
    const size_t from = at + mark.size();
    names.insert(log.substr(from, log.find('\n', from) - from));
  }
  return names;
}

// What a run did: orders, the grenade's blast, downed soldiers, triggers,
// objectives, the mission's end and the level's synchronisation value.
std::string VictoryEvents(const std::string& log) {
  return LinesHolding(log, {"move order: team", "fire order: team", "detonates at", "explosion hits soldier",
                            "health 0 ->", "turned true", "objective 0x",
                            "mission end:", "synchronisation value"});
}

TEST(OutpostVictoryProgramRunTest, ThePadAloneTakesTheGateAndTheYardAndWins) {
  const ProgramRun run = RunOutpostScript("outpost_victory", "win.txt", 2400);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  const std::string& log = run.log;
  const std::string guard = HashText("enemy_1");
  const std::string gate_gunner = HashText("enemy_2");
  const std::string line_gunner = HashText("enemy_3");
  const std::string encounter = HashText("axis_gate");
  const std::string garrison_turns =
      "member soldier " + HashText("garrison_1") + " decides: CMemberGoalFaceSquadThreat in CMemberGoalSearch";
  const std::string garrison_fires = "soldier 0x" + HashText("garrison_2") + ": its shot passes near soldiers";
  const std::string obj_yard = "objective 0x" + HashText("obj_yard");
  const std::string obj_guard = "objective 0x" + HashText("obj_guard");
  const std::string guard_hit = "bullet hits " + guard;
  const std::string guard_falls = "soldier " + guard + " health 0 -> 4";
  const std::string gate_spawned = "spawned: core " + gate_gunner + " at node " + HashText("north_gate");
  const std::string gate_manned = "post 0x" + HashText("post_gate") + " manned by 0x" + gate_gunner;
  const std::string gate_cycle = "post 0x" + HashText("post_gate") + " cycle 1: fire mode 0 at";
  const std::string gate_falls = "soldier " + gate_gunner + " health 0 -> 4";
  const std::string line_spawned = "spawned: core " + line_gunner + " at node ";
  const std::string line_manned = "post 0x" + HashText("post_line") + " manned by 0x" + line_gunner;
  const std::string line_blasted = "explosion hits soldier " + line_gunner + " at ";
  const std::string line_falls = "soldier " + line_gunner + " health 0 -> 4 (cause 2)";
  const std::string yard_open = obj_yard + " opened";
  const std::string yard_done = obj_yard + " completed: 100 points";
  const std::string guard_open = obj_guard + " opened";
  const std::string guard_done = obj_guard + " completed: 200 points";
  const std::string queued_gate = "queued: core " + gate_gunner + " of encounter " + encounter;
  ExpectStepsInOrder(log, {
                              "state Game entered",
                              yard_open.c_str(),
                              // Alpha east along the south yard, by the pad.
                              "InputActionTeamMoveOrder 50339BB2 (team 00000101, buddy -1)",
                              "move order: team 59D598FC (buddy -1, mode 0) to (17.70, 0.00, -3.90)",
                              // X with the buddy button: the first buddy team fires on the guard.
                              "HUD state: HUDStateTeamInactive -> HUDStateTeamTargetSector",
                              "InputActionTeamFireOrder",
                              "fire order: team handle 0x00000101, buddy 0",
                              "queued CAITeamFireAction",
                              // The garrison turns toward the enemy the guard watches.
                              garrison_turns.c_str(),
                              // The garrison in the farmhouse sees the squad going by its
                              // east side (the log names the record) and fires on it.
                              "level trigger garrison_sees (See, CSeeTrigger) turned true",
                              " shot 1 at (10.00, 1.90, 8.00)",
                              garrison_fires.c_str(),
                              guard_hit.c_str(),
                              guard_falls.c_str(),
                              "level trigger guard_down (Down, CDownTrigger) turned true",
                              // Unseen now, the squad goes on to the gate's approach in two moves.
                              "move order: team 59D598FC (buddy -1, mode 0) to (13.73, 0.00, -1.30)",
                              "move order: team 59D598FC (buddy -1, mode 0) to (10.36, 0.00, 0.69)",
                              "level trigger gate_approach (Box, CBoxTrigger) turned true",
                              "level trigger gate_open (Expression, CExpOr) turned true",
                              queued_gate.c_str(),
                              gate_spawned.c_str(),
                              gate_manned.c_str(),
                              // He fires on the squad from his post.
                              gate_cycle.c_str(),
                              "use cover: unit",
                              "fires in mode 0",
                              gate_falls.c_str(),
                              "level trigger gate_post_down (Down, CDownTrigger) turned true",
                              line_spawned.c_str(),
                              line_manned.c_str(),
                              // The right trigger held and let go: a grenade at the second
                              // gunner, whose blast kills him.
                              "HUD state: HUDStateTeamInactive -> HUDStateGrenade",
                              "input: order grenade: kind 8 appended",
                              "grenade order: queued CAISoldierGrenadeAction",
                              "takes a grenade (kind 2)",
                              "throws its grenade",
                              "(frag grenade) detonates at",
                              line_blasted.c_str(),
                              "1 soldiers in radius 9.0, 1 hit",
                              line_falls.c_str(),
                              "Soldier killed Soldier by grenade",
                              // Into the yard: both objectives, in their order, and the win.
                              "move order: team 59D598FC (buddy -1, mode 0) to (4.10, 0.00, 1.91)",
                              yard_done.c_str(),
                              guard_open.c_str(),
                              guard_done.c_str(),
                              "mission end: won, winner 0xE531A8FF",
                              "mission over: won",
                              // The mission's ending movie plays to its end before the scores.
                              "level movie D:\\Video\\OutpostEnding.vid requested",
                              "movie D:\\Video\\OutpostEnding.vid opened: 640x480, 8 frames",
                              "movie D:\\Video\\OutpostEnding.vid: first picture drawn",
                              "movie D:\\Video\\OutpostEnding.vid done at frame 8",
                              "screen 80 ScoreOverviewUI",
                              "score statistics: KILLED_ENEMY 3, ",
                              "scores left: mission won",
                              "state Shell entered",
                          });
  // The garrison heard the squad's fire on the guard.
  const size_t heard = log.find("level trigger garrison_hears (BulletSound, CBulletSoundTrigger) turned true");
  ASSERT_NE(heard, std::string::npos);
  EXPECT_GT(heard, log.find("InputActionTeamFireOrder"));
  // Bursts: the squad fired many rounds and they hit the guard and the gate
  // post's gunner.
  EXPECT_GE(CountInLog(log, " shot "), 100u);
  for (const std::string& enemy : {guard, gate_gunner})
    EXPECT_NE(log.find("bullet hits " + enemy), std::string::npos) << enemy;
  // One grenade, and its blast caught no soldier of the squad.
  EXPECT_EQ(CountInLog(log, "throws its grenade"), 1u);
  EXPECT_EQ(CountInLog(log, "explosion hits soldier "), 1u);
  // The score screen shows the run's statistics: the three kills, the
  // bullets fired, both objectives and the squad's four move orders.
  const size_t shown = log.find("score statistics: ");
  ASSERT_NE(shown, std::string::npos);
  const std::string stats = log.substr(shown, log.find('\n', shown) - shown);
  EXPECT_NE(stats.find("objective 1 100 point(s) achieved, objective 2 200 point(s) achieved"), std::string::npos)
      << stats;
  EXPECT_NE(stats.find("PLAYER_NUMBER_OF_MOVES 4"), std::string::npos) << stats;
  // The garrison's fire from the farmhouse downed one of the squad.
  EXPECT_NE(stats.find("RECEIVED_INCAPACITATION 1,"), std::string::npos) << stats;
  EXPECT_EQ(stats.find("BULLETS_USED 0,"), std::string::npos) << stats;
  // The objectives each complete once, after they open, and the mission is
  // not lost; nothing came from the console.
  EXPECT_EQ(CountInLog(log, guard_done), 1u);
  EXPECT_LT(log.find(guard_open), log.find(guard_done));
  EXPECT_EQ(log.find("lose behaviour 0x8D69E7B7: defeat"), std::string::npos);
  EXPECT_EQ(log.find("dropped: member"), std::string::npos);
  EXPECT_EQ(log.find("console: "), std::string::npos);
  EXPECT_EQ(log.find("stand-in (never true)"), std::string::npos);
  EXPECT_EQ(log.find("OutpostEnding.vid: not found"), std::string::npos);
  // Nothing stands in on this path: a stand-in cannot join the winning run
  // unseen.
  EXPECT_EQ(StandInsNamed(log), std::set<std::string>{}) << LinesHolding(log, {"stand-in: "});

  // The same script again: the same events and synchronisation value.
  const ProgramRun again = RunOutpostScript("outpost_victory_again", "win.txt", 2400);
  ASSERT_TRUE(again.exited_cleanly) << again.log;
  EXPECT_EQ(VictoryEvents(log), VictoryEvents(again.log));
  EXPECT_NE(VictoryEvents(log).find("synchronisation value"), std::string::npos);
}

}  // namespace
