// The game program on the sample "outpost" with the pad script spawn.txt:
// the spawn map opened from the console (HUD.Radar spawn) selects the south
// field, the Allies' reserves' node, and its first character; A sends the
// spawn request (game message kind 33), which the apply path checks and
// carries out at its turn: the spare comes in at the south field for one of
// the slot's tickets. A forged request (Net.Send) naming the Axis gate's
// node for the other spare is refused with its kind and sender and changes
// nothing.
#include <cstdio>
#include <string>

#include "core/text/crc_string.h"
#include "game_test_paths.h"
#include "shell/program_run_support.h"

namespace {

std::string HashText(const char* name) {
  char text[12];
  std::snprintf(text, sizeof text, "%08X", CrcString(0, name));
  return text;
}

TEST(SpawnMapProgramRun, AConfirmOnTheSpawnMapBringsAReserveInAndAForgedRequestIsRefused) {
  ProgramRunSetup setup;
  setup.script_path = GAME_TEST_BINARY_DIR "/data/spawn.txt";
  setup.frames = 200;
  setup.launch_command = "outpost";
  setup.consoles = {"95:Factions.List", "100:HUD.Radar spawn", "150:Net.Send 33 allies_reserves spare_2 north_gate -1",
                    "190:Factions.List", "191:Spawn.Live"};
  const ProgramRun run = RunGame("spawn_map_run", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  const std::string slot = "slot " + HashText("AlliesSlot") + ": tickets ";
  const std::string group = HashText("allies_reserves");
  const std::string spare = HashText("spare_1"), other = HashText("spare_2");
  const std::string field = HashText("south_field");
  ExpectStepsInOrder(run.log, {
                                  (slot + "10,").c_str(),
                                  "HUD state: HUDStateTeamInactive -> HUDStateTeamRadar",
                                  "radar displayed (spawn mode)",
                                  ("spawn request (kind 33) sent: character " + spare + " of group " + group +
                                   " at node " + field)
                                      .c_str(),
                                  "HUD state: HUDStateTeamRadar -> HUDStateTeamInactive",
                                  "records applied (first: respawn request)",
                                  ("spawn request (kind 33) of sender 4294967295 applied: character " + spare +
                                   " at node " + field)
                                      .c_str(),
                                  ("spawn request (kind 33) of sender 4294967295 refused: group " + group +
                                   ", character " + other + ", node " + HashText("north_gate"))
                                      .c_str(),
                                  (slot + "9,").c_str(),
                                  ("live: core " + spare + " (soldier), encounter " + group).c_str(),
                              });
  // The encounter never brings a reserve in by itself, and the refused
  // request brought nobody.
  EXPECT_EQ(CountInLog(run.log, "queued: core " + spare), 0u) << run.log;
  EXPECT_EQ(CountInLog(run.log, "queued: core " + other), 0u) << run.log;
  EXPECT_EQ(CountInLog(run.log, "live: core " + other), 0u) << run.log;
}

}  // namespace
