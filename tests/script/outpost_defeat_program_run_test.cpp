// The program's own run of "outpost" with the pad script "lose.txt": Alpha
// is sent east along the yard; the gate's alarm (the mission's console
// switch, since the command cursor does not reach the approach to the gate)
// switches the gate's encounter on, which queues both its members and
// brings the first in at the northern gate; he mans his post, takes the
// squad he senses for his threat and fires on it; the first squad's two go
// down, its "Down" record turns true, the permanent-trigger record latches
// "tDefeat" and the mission is lost by its own script; the score screen and
// the failure message follow, and the pad goes back to the front end.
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
  setup.script_path = GAME_TEST_BINARY_DIR "/data/lose.txt";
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

}  // namespace
