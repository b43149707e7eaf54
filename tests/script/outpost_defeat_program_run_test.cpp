// The program's own run of "outpost" with the pad script "lose.txt", the pad
// alone playing: Alpha is sent east along the yard and north onto the open
// ground east of the northern gate; its leaders cross the gate's approach on
// the way, which switches the gate's encounter on: it queues both its
// members and brings the first in at the gate; he mans his post, takes the
// squad he senses for his threat and fires on it; the first squad's two go
// down to his bullets, its "Down" record turns true, the permanent-trigger
// record latches "tDefeat" and the mission is lost by its own script; the
// score screen and the failure message follow, and the pad goes back to the
// front end. A second run of the same script ends with the same events and
// synchronisation value.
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

// What a run did: the move, the gunner's shots on the squad, the falls,
// triggers, the mission's end and the level's synchronisation value.
std::string DefeatEvents(const std::string& log) {
  return LinesHolding(log, {"move order: team", "spawned: core", "bullet hits", "falls wounded", "turned true",
                            "mission end:", "synchronisation value"});
}

TEST(OutpostDefeatProgramRunTest, TheGatesGunnersDownTheFirstSquadAndTheMissionScriptLosesIt) {
  const ProgramRun run = RunOutpostScript("outpost_defeat", "lose.txt", 1500);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  const std::string encounter = Hex("axis_gate");
  const std::string gate_gunner = Hex("enemy_2");
  const std::string queued_gate = "queued: core " + gate_gunner + " of encounter " + encounter;
  const std::string queued_line = "queued: core " + Hex("enemy_3") + " of encounter " + encounter;
  const std::string spawned = "spawned: core " + gate_gunner + " at node " + Hex("north_gate");
  const std::string manned = "post 0x" + Hex("post_gate") + " manned by 0x" + gate_gunner;
  const std::string gunner_fires = "soldier 0x" + gate_gunner + " fires at";
  const std::string latched = "permanent trigger 0x" + Hex("squad_lost") + " writes true to tDefeat";
  ExpectStepsInOrder(run.log, {
                                  "state Game entered",
                                  "permanent trigger 0x",
                                  // Alpha past the gate's approach, by the pad.
                                  "InputActionTeamMoveOrder",
                                  "move order: team 59D598FC (buddy -1, mode 0) to (16.81, 0.00, 2.14)",
                                  "level trigger gate_approach (Box, CBoxTrigger) turned true",
                                  "level trigger gate_open (Expression, CExpOr) turned true",
                                  queued_gate.c_str(),
                                  queued_line.c_str(),
                                  spawned.c_str(),
                                  manned.c_str(),
                                  "use cover: unit",
                                  "fires in mode",
                                  gunner_fires.c_str(),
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
  // Both soldiers of the first squad fell to bullets, not to a console
  // command: nothing came from the console.
  for (const char* soldier : {"soldier_a", "soldier_b"}) {
    const std::string hit = "bullet hits " + Hex(soldier);
    const std::string falls = "soldier 0x" + Hex(soldier) + " falls wounded";
    const size_t hit_at = run.log.find(hit);
    EXPECT_NE(hit_at, std::string::npos) << hit;
    EXPECT_NE(run.log.find(falls, hit_at == std::string::npos ? 0 : hit_at), std::string::npos) << falls;
  }
  EXPECT_EQ(run.log.find("console: "), std::string::npos);
  // Every kind of the mission builds its trigger class; the mission is not
  // won, and the guard objective, never opened, is not completed.
  EXPECT_EQ(run.log.find("stand-in (never true)"), std::string::npos);
  EXPECT_EQ(run.log.find("mission end: won"), std::string::npos);
  EXPECT_EQ(run.log.find("objective 0x" + Hex("obj_guard") + " completed"), std::string::npos);

  // The same script again: the same events and synchronisation value.
  const ProgramRun again = RunOutpostScript("outpost_defeat_again", "lose.txt", 1500);
  ASSERT_TRUE(again.exited_cleanly) << again.log;
  EXPECT_EQ(DefeatEvents(run.log), DefeatEvents(again.log));
  EXPECT_NE(DefeatEvents(run.log).find("synchronisation value"), std::string::npos);
}

}  // namespace
