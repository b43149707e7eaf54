// The program's own run of "outpost" with the pad script "lose.txt", the
// pad alone playing: Alpha's first buddy team walks east into the sight of
// the guard by the building's east side, who fires on the pair and downs
// both; the rest of Alpha follows and a third falls; with more than two of
// Alpha unable to move the Axis' win record ends the mission, lost for the
// player, and the pad leaves the score screen and the failure message for
// the front end. A second run plays the same way.
//
// And a run with the gate's alarm from the console: Alpha is sent east
// along the yard; the alarm switches the gate's encounter on, which queues
// both its members and brings the first in at the northern gate; he mans
// his post, takes the squad he senses for his threat and fires on it; the
// first squad's two go down, its "Down" record turns true, the
// permanent-trigger record latches "tDefeat" and the mission is lost by its
// own script; the score screen and the failure message follow, and the pad
// goes back to the front end.
#include <cstdio>
#include <string>

#include "core/text/crc_string.h"
#include "shell/program_run_support.h"

namespace {

std::string Hex(const char* name) {
  char text[12];
  std::snprintf(text, sizeof text, "%08X", CrcString(0, name));
  return text;
}

TEST(OutpostDefeatProgramRunTest, TheGatesGunnersDownTheFirstSquadAndTheMissionScriptLosesIt) {
  ProgramRunSetup setup;
  // Alpha east along the yard, then the score screen's and the failure
  // message's way back to the front end.
  setup.script =
      "1 0 insert\n150 0 down RIGHT\n152 0 up RIGHT\n160 0 down UP\n162 0 up UP\n"
      "180 0 axis LSTICK_X -32767\n206 0 axis LSTICK_X 0\n230 0 down ACTION\n232 0 up ACTION\n"
      "1100 0 down START\n1102 0 up START\n1140 0 down DOWN\n1142 0 up DOWN\n1160 0 down ACTION\n"
      "1162 0 up ACTION\n1180 0 down DOWN\n1182 0 up DOWN\n1200 0 down ACTION\n1202 0 up ACTION\n";
  setup.frames = 1300;
  setup.launch_command = "outpost";
  setup.consoles = {"300:Trigger.Set gate_alarm"};
  const ProgramRun run = RunGame("outpost_defeat", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  const std::string encounter = Hex("axis_gate");
  const std::string gate_gunner = Hex("enemy_2");
  const std::string queued_gate = "queued: core " + gate_gunner + " of encounter " + encounter;
  const std::string queued_line = "queued: core " + Hex("enemy_3") + " of encounter " + encounter;
  const std::string spawned = "spawned: core " + gate_gunner + " at node " + Hex("north_gate");
  const std::string manned = "post 0x" + Hex("post_gate") + " manned by 0x" + gate_gunner;
  const std::string latched = "permanent trigger 0x" + Hex("squad_lost") + " writes true to tDefeat";
  ExpectStepsInOrder(run.log, {
                                  "state Game entered",
                                  "permanent trigger 0x",
                                  "move order: team 59D598FC",
                                  "manual trigger gate_alarm",
                                  "level trigger gate_open (Expression, CExpOr) turned true",
                                  queued_gate.c_str(),
                                  queued_line.c_str(),
                                  spawned.c_str(),
                                  manned.c_str(),
                                  "use cover: unit",
                                  "fires in mode",
                                  // The gunner's bullets down the first squad's two.
                                  "score: action 2: Soldier killed Soldier by bullet",
                                  "score: action 2: Soldier killed Soldier by bullet",
                                  latched.c_str(),
                                  "level trigger squad_down (Down, CDownTrigger) turned true",
                                  "level trigger tDefeat (Manual, CExpression) turned true",
                                  "lose behaviour 0x8D69E7B7: defeat text 0x3762B11F, lost at once",
                                  "mission end: lost, winner 0x00000000",
                                  "mission over: the scores are shown",
                                  "scores left: mission failed",
                                  "level left for the front end",
                                  "state Shell entered",
                              });
  // Both soldiers of the first squad fell to the gunner's fire, not to a
  // console command.
  for (const char* soldier : {"soldier_a", "soldier_b"}) {
    const std::string falls = "soldier 0x" + Hex(soldier) + " falls wounded";
    EXPECT_NE(run.log.find(falls), std::string::npos) << falls;
  }
  EXPECT_EQ(run.log.find("Char.Wound"), std::string::npos);
  EXPECT_EQ(run.log.find("Char.Fire"), std::string::npos);
  // Every kind of the mission builds its trigger class; the mission is not
  // won, and the guard objective, never opened, is not completed.
  EXPECT_EQ(run.log.find("stand-in (never true)"), std::string::npos);
  EXPECT_EQ(run.log.find("mission end: won"), std::string::npos);
  EXPECT_EQ(run.log.find("objective 0x" + Hex("obj_guard") + " completed"), std::string::npos);
}

// What a run did: orders, soldiers falling, the mission's end and the
// level's synchronisation value.
std::string DefeatEvents(const std::string& log) {
  return LinesHolding(log, {"move order: team", "falls wounded", "mission end:", "synchronisation value"});
}

TEST(OutpostDefeatProgramRunTest, ThePadWalksAlphaIntoTheGuardsFireAndTheAxisWin) {
  const ProgramRun run = RunOutpostScript("outpost_pad_defeat", "lose.txt", 2400);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  const std::string& log = run.log;
  const std::string guard = Hex("enemy_1");
  const std::string protects = "soldier " + guard + " protects itself";
  const std::string axis_win = "win behaviour 0x" + Hex("axis_win") + " ends the mission: winner 0x555E9025";
  ExpectStepsInOrder(log, {
                              "state Game entered",
                              "win behaviour 0x",
                              // The first buddy team alone, by the buddy button held with ACTION.
                              "InputActionTeamMoveOrder 50339BB2 (team 00000101, buddy 0)",
                              "move order: team 59D598FC (buddy 0, mode 0)",
                              // The guard (a plain NPC script's soldier) protects himself and
                              // fires on them.
                              protects.c_str(),
                              "self-preservation: unit",
                              " shot 1 at (",
                              "score: action 2: Soldier killed Soldier by bullet",
                              "score: action 2: Soldier killed Soldier by bullet",
                              // The rest follows; a third falls.
                              "move order: team 59D598FC (buddy -1, mode 0)",
                              "score: action 2: Soldier killed Soldier by bullet",
                              axis_win.c_str(),
                              "mission end: lost, winner 0x555E9025",
                              "mission over: the scores are shown",
                              "score statistics: KILLED_ENEMY 0, INJURED_ENEMY 0, BULLETS_USED ",
                              "RECEIVED_INCAPACITATION 3, ",
                              "scores left: mission failed",
                              "level left for the front end",
                              "state Shell entered",
                          });
  // Three of Alpha fell to the guard's rounds; nothing came from the
  // console, and the mission is not won.
  EXPECT_EQ(CountInLog(log, "falls wounded"), 3u);
  EXPECT_GE(CountInLog(log, "bullet hits "), 3u);
  EXPECT_NE(log.find("soldier fire: unit"), std::string::npos);
  EXPECT_EQ(log.find("console: "), std::string::npos);
  EXPECT_EQ(log.find("mission end: won"), std::string::npos);
  EXPECT_EQ(log.find("soldier " + guard + " health 0 ->"), std::string::npos);

  const ProgramRun again = RunOutpostScript("outpost_pad_defeat_again", "lose.txt", 2400);
  ASSERT_TRUE(again.exited_cleanly) << again.log;
  EXPECT_EQ(DefeatEvents(log), DefeatEvents(again.log));
  EXPECT_NE(DefeatEvents(log).find("synchronisation value"), std::string::npos);
}

}  // namespace
