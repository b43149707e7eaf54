// The game program on the match level "outpost_match", driven from the
// console as a player would send his soldiers with the command cursor: the
// level's records place both sides' flag stands with their flags, the two
// capturable nodes, the explosive targets, the hill over the building's east
// room and the match clock. A soldier takes the flag from his side's stand
// and scores it at his own node (a kind-3 capture and "Score!"); another
// walks to the north gate and plants his charge, which destroys the target
// and the Axis node there; the hill passes from the Axis to nobody once its
// holders go down; the clock runs out and the Allies win, which the score
// screen shows.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/text/crc_string.h"
#include "shell/program_run_support.h"

namespace {

std::string MatchHex(uint32_t value) {
  char text[12];
  std::snprintf(text, sizeof text, "%08X", value);
  return text;
}

TEST(GameModeMatchProgramRun, FlagScoredChargeBlownHillLostAndTheClockEndsTheMatchForTheAllies) {
  ProgramRunSetup setup;
  setup.script = "1 0 insert\n";  // a pad: without one the level waits for it
  setup.frames = 1350;
  setup.launch_command = "outpost_match";
  setup.consoles = {"100:GameMode.Objects",
                    "110:GameMode.Use soldier_a match_allies_stand",
                    "111:GameMode.Objects",
                    "120:GameMode.Use soldier_a match_south_node",
                    "130:AI.Path Alpha 5 13 0 16",
                    "600:AI.Health garrison_1 2",
                    "601:AI.Health garrison_2 2",
                    "900:GameMode.Use soldier_e match_gate_charge",
                    "1090:Spawn.Nodes",
                    "1100:GameMode.TimeLeft 5",
                    "1101:GameMode.Objects"};
  const ProgramRun run = RunGame("game_mode_match_run", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  const std::string allies = MatchHex(CrcString(0, "Allies"));
  const std::string axis = MatchHex(CrcString(0, "Axis"));
  const std::string nobody = MatchHex(CrcString(0, "NO_FACTION"));
  const std::string north_gate = MatchHex(CrcString(0, "north_gate"));
  const std::string axis_holds = "control " + nobody + " -> " + axis;
  const std::string axis_loses = "control " + axis + " -> " + nobody;
  const std::string gate_destroyed = "spawn node " + north_gate + " destroyed";
  const std::string gate_listed = "node " + north_gate + ": 4 waypoints at (10.0, 0.0, 14.0), owner a faction " + axis +
                                  ", hold 2";
  const std::string winner = "ends the mission: winner 0x" + allies;
  ExpectStepsInOrder(run.log, {"flag stand 1 made flag",
                               "flag stand 0 made flag",
                               "capture module started: 2 objects at start, 3 to win, 2 stands",
                               "destructible, its region marked",
                               "explosives module started: 2 targets",
                               "timer object",
                               axis_holds.c_str(),
                               "object 0: type 14, holder -1, enabled, items 1",
                               "type 15, holder -1, at its stand",
                               "type 11, holder -1, enabled",
                               "type 8, holder -1, enabled",
                               "type 9, holder -1, enabled, items 0, shows 9:5",
                               "GameMode.Use: soldier_a used object 0",
                               "type 15, holder 8, carried",
                               "GameMode.Use: soldier_a used object 6",
                               "captured by",
                               "score: action 3",
                               "message \"Score!\" for 3.0 s",
                               "scores a flag (capture recorded, kind 3)",
                               axis_loses.c_str(),
                               "planted at target 3",
                               "GameMode.Use: soldier_e used object 3",
                               "detonates at",
                               gate_destroyed.c_str(),
                               "explosive target 3 destroyed",
                               gate_listed.c_str(),
                               "GameMode.TimeLeft: 1 running timers at 5.0 s",
                               "type 16, holder -1, destroyed",
                               "shows 0:0",
                               "ran out",
                               winner.c_str(),
                               "mission end: won",
                               "mission over: the scores are shown",
                               "score overview: 1 faction row(s)"});
  EXPECT_EQ(run.log.find("refuses its share"), std::string::npos) << run.log;
}

}  // namespace
