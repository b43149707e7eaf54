// The game program on its own path through the outpost's prop, music and
// strike records: the alarm set from the console pushes the alarm's music
// state (the music's limits logged), swings the yard gate open and wakes the
// crate's body; the guard downed and his objective done win the mission,
// which puts the victory's calm state on and takes the alarm's off the
// stack; the console's strike trigger has Alpha's first soldier call a
// strike on the yard, which the aircraft accepts.
#include <cstdio>
#include <string>

#include "core/text/crc_string.h"
#include "shell/program_run_support.h"

namespace {

std::string NameHex(const char* name) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", CrcString(0, name));
  return text;
}

TEST(PropBehavioursProgramRun, TheAlarmRaisesTheMusicOpensTheGateAndVictoryPopsTheState) {
  const ProgramRun run = RunOutpost("alarm_music_run", "1 0 insert\n", 420,
                                    {"60:Trigger.Set outpost_alarm", "150:Music.States",
                                     "200:AI.Health enemy_1 4", "230:Trigger.Set tObjGuard",
                                     "400:Music.States"});
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  const std::string pushed = "music state " + NameHex("music_alarm") + " pushed: intensity 6000..10000";
  const std::string gate = "gate behaviour " + NameHex("gate_on_alarm") + ": gate " + NameHex("yard_gate") +
                           " asked to open, taken";
  const std::string crate = "physics behaviour " + NameHex("crate_on_alarm") + ": bodies of prop " + NameHex("ammo_crate");
  const std::string popped = "music state " + NameHex("music_alarm") + " popped";
  const std::string calm = "music state " + NameHex("music_victory") + " pushed: intensity 0..2000";
  ExpectStepsInOrder(run.log, {"Trigger.Set outpost_alarm", pushed.c_str(), "music intensity limits 6000..10000",
                               "console: Music.States", "1 music state(s) on the stack", "Trigger.Set tObjGuard",
                               "mission end: won", calm.c_str(), popped.c_str(), "1 music state(s) on the stack"});
  EXPECT_NE(run.log.find(gate), std::string::npos) << run.log;
  EXPECT_NE(run.log.find(crate), std::string::npos);
  EXPECT_EQ(run.log.find("stand-in: CSetMusicState"), std::string::npos);
}

TEST(PropBehavioursProgramRun, TheConsolesStrikeTriggerHasAlphasFirstSoldierCallAStrikeOnTheYard) {
  const ProgramRun run =
      RunOutpost("strike_call_run", "1 0 insert\n", 300, {"60:Trigger.Set outpost_strike", "200:Airstrike.Status"});
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  const std::string call = "airstrike call " + NameHex("strike_on_yard") + ": unit ";
  ExpectStepsInOrder(run.log, {"Trigger.Set outpost_strike", call.c_str(), "on (4.00, 0.00, 2.00): target registered",
                               "console: Airstrike.Status"});
  EXPECT_EQ(run.log.find("airstrike request refused"), std::string::npos) << run.log;
}

}  // namespace
