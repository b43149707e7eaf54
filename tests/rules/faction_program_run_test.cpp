// The game program launched on the sample "outpost": the level's group
// records make their soldiers the groups' members, the fire teams give
// their soldiers their index, every soldier carries its side's faction, and
// the Axis is not eliminated while its guard lives.
#include <cstdio>
#include <string>

#include "core/text/crc_string.h"
#include "shell/program_run_support.h"

namespace {

std::string Unit(const char* name, const char* kind, int side, int fire_team, const char* faction, const char* slot) {
  char text[160];
  std::snprintf(text, sizeof text, "unit %08X %s: side %d, fire team %d, faction %08X, slot %08X",
                CrcString(0, name), kind, side, fire_team, CrcString(0, faction), CrcString(0, slot));
  return text;
}

std::string Eliminated(const char* faction, const char* state) {
  char text[64];
  std::snprintf(text, sizeof text, "faction %08X: squad interface", CrcString(0, faction));
  return std::string(text) + "|" + state;
}

// The line of the log that starts at `head` (after `from`) ends in `tail`.
bool LineEndsWith(const std::string& log, const std::string& head_and_tail, size_t from) {
  const size_t bar = head_and_tail.find('|');
  const std::string head = head_and_tail.substr(0, bar);
  const std::string tail = std::string(", eliminated ") + head_and_tail.substr(bar + 1);
  const size_t at = log.find(head, from);
  if (at == std::string::npos) return false;
  const size_t end = log.find('\n', at);
  const std::string line = log.substr(at, end == std::string::npos ? std::string::npos : end - at);
  return line.size() >= tail.size() && line.compare(line.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(FactionProgramRun, GroupRecordsGiveTheSoldiersTheirFireTeamAndFaction) {
  ProgramRunSetup setup;
  setup.frames = 80;
  setup.launch_command = "outpost";
  setup.consoles = {"60:Factions.Units", "61:Factions.List"};
  const ProgramRun run = RunGame("faction_run", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  ExpectStepsInOrder(run.log, {
                                  // Squad1 (2), Alpha (5), Bravo (2), AxisGroup (3), Garrison (2), Villagers (2),
                                  // Reserves (2).
                                  "group members: 18 units joined 7 groups",
                                  "fire team 1 (13C04204)",
                                  "4 factions, 2 slots; default E531A8FF, local player's E531A8FF",
                              });
  const size_t units = run.log.find("console: unit ");
  ASSERT_NE(units, std::string::npos) << run.log;
  for (const std::string& line : {Unit("soldier_a", "soldier", 0, 0, "Allies", "AlliesSlot"),
                                  Unit("soldier_d", "soldier", 0, 0, "Allies", "AlliesSlot"),
                                  Unit("bravo_1", "soldier", 0, 1, "Allies", "AlliesSlot"),
                                  Unit("bravo_2", "soldier", 0, 1, "Allies", "AlliesSlot"),
                                  Unit("enemy_1", "soldier", 1, 0, "Axis", "AxisSlot"),
                                  Unit("enemy_3", "soldier", 1, 0, "Axis", "AxisSlot")})
    EXPECT_NE(run.log.find(line, units), std::string::npos) << line << "\n" << run.log;
  // The status pass has run: the guard is the Axis slot's living unit, so
  // the Axis is not eliminated.
  const size_t list = run.log.find("console: 4 factions", units);
  ASSERT_NE(list, std::string::npos) << run.log;
  char slot[64];
  std::snprintf(slot, sizeof slot, "console: slot %08X: tickets 5,", CrcString(0, "AxisSlot"));
  const size_t axis_slot = run.log.find(slot, list);
  ASSERT_NE(axis_slot, std::string::npos) << run.log;
  EXPECT_EQ(run.log.substr(run.log.find(", no unit alive", axis_slot), 18), ", no unit alive 0\n");
  EXPECT_TRUE(LineEndsWith(run.log, Eliminated("Axis", "no"), list)) << run.log;
  EXPECT_TRUE(LineEndsWith(run.log, Eliminated("Allies", "no"), list)) << run.log;
}

}  // namespace
