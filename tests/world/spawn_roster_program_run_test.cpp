// The campaign roster on the program's own road: the pad walks from the logos
// into the main campaign's first level, "outpost", where the squad loses
// Alpha's fourth soldier (a console command hands him over as a carried-off
// casualty) and the first spare of his slot's list takes his place in the
// fire team; the won mission writes the roster file into the new profile;
// the campaign's next level, "range", whose squad carries the outpost's
// names, reads the outpost's record back, keeps the lost soldier out and
// brings the spare in where he would have stood.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/text/crc_string.h"
#include "game_test_paths.h"
#include "shell/program_run_support.h"

namespace {

std::string Hex(const char* name) {
  char text[9];
  std::snprintf(text, sizeof text, "%08X", CrcStringConst(name));
  return text;
}

TEST(SpawnRosterProgramRun, ASoldierLostInTheOutpostIsReplacedThereAndInTheRange) {
  ProgramRunSetup setup;
  setup.script_path = GAME_TEST_BINARY_DIR "/data/road.txt";
  setup.consoles = {"470:Spawn.Lose soldier_d", "500:Mission.End victory", "930:World.Cores"};
  const ProgramRun run = RunGame("roster_run", setup);
  const std::string& log = run.log;
  ASSERT_TRUE(run.exited_cleanly) << log;
  const std::string lost = Hex("soldier_d");
  const std::string spare = Hex("spare_1");
  ExpectStepsInOrder(log, {
                              "level 'outpost' initialised",
                              "console: Spawn.Lose soldier_d",
                              // his slot's list names spare_1, who joins Alpha
                              "AI team 59D598FC assembled",
                              ("roster: " + lost + " replaced by " + spare).c_str(),
                              ("replacement: core " + spare + " takes the place of " + lost).c_str(),
                              ("lost: core " + lost + " leaves in 0.0 s").c_str(),
                              ("roster: " + lost + " lost").c_str(),
                              ("Spawn.Lose: soldier_d lost, " + spare + " takes his place").c_str(),
                              ("core " + lost + ": its unit is out of the world").c_str(),
                              // the mission's own won end saves the roster
                              "mission end: won",
                              "roster file \"training.cam_R\" written: 1 records",
                              "mission over: won",
                              "level range, difficulty 2",
                          });
  // The range's level start reads the outpost's record and applies it: the
  // soldier placed at the start is taken out again before play and the
  // spare comes in at his place, in Alpha.
  const size_t range = log.find("level range, difficulty 2");
  ASSERT_NE(range, std::string::npos) << log;
  const std::string in_range = log.substr(range);
  ExpectStepsInOrder(in_range, {
                                   ("spawn: core " + lost + " (soldier) at (-8.0, 0.0, -10.0)").c_str(),
                                   ", 1 replacements, 1 lost",
                                   ("despawn queued: core " + lost).c_str(),
                                   ("roster: core " + lost + " stays out").c_str(),
                                   "AI team 59D598FC assembled",
                                   ("spawn: core " + spare + " (soldier) at (-8.0, 0.0, -10.0)").c_str(),
                                   ("roster: core " + spare + " holds the place of " + lost).c_str(),
                                   "level 'range' initialised",
                                   ("despawned: core " + lost).c_str(),
                                   // the console's list of cores a moment later
                                   ("core " + lost + " soldier, idle, actor none").c_str(),
                               });
  // His three comrades of Alpha and the spare are in the range.
  for (const char* name : {"soldier_a", "soldier_b", "soldier_c", "spare_1"})
    EXPECT_NE(in_range.find("core " + Hex(name) + " soldier, in the world"), std::string::npos) << name;
  // The road's second visit leaves the roster file as it was: nothing more
  // was won.
  EXPECT_EQ(CountInLog(log, "written: 1 records"), 1u) << log;
}

}  // namespace
