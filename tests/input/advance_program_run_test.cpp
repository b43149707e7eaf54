// The game program on the sample level "outpost" with the pad script
// "advance.txt", the pad alone giving the orders: the left stick walks the
// command cursor the length of the yard to the gate's side and ACTION sends
// Alpha there; holding X opens the fire sector, the stick turns it onto the
// guard and letting X go gives the fire order along it, which the team
// carries out with bursts along that line; holding the right trigger opens
// the grenade cursor, the stick throws farther and letting it go throws.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "game_test_paths.h"
#include "shell/program_run_support.h"

namespace {

// The three numbers in brackets after `head` in the first line holding it
// from `from` on; false when there is none.
bool PointAfter(const std::string& log, const std::string& head, size_t from, float out[3], size_t* at = nullptr) {
  const size_t found = log.find(head, from);
  if (found == std::string::npos) return false;
  const size_t open = log.find('(', found + head.size());
  if (open == std::string::npos) return false;
  if (std::sscanf(log.c_str() + open, "(%f, %f, %f)", &out[0], &out[1], &out[2]) != 3) return false;
  if (at != nullptr) *at = found;
  return true;
}

size_t Count(const std::string& log, const std::string& text, size_t from) {
  size_t count = 0;
  for (size_t at = log.find(text, from); at != std::string::npos; at = log.find(text, at + 1)) ++count;
  return count;
}

// The soldiers' rounds fired from `from` on ("soldier fire: unit N shot K").
size_t ShotsFired(const std::string& log, size_t from) {
  std::istringstream lines(log.substr(from));
  std::string line;
  size_t shots = 0;
  while (std::getline(lines, line))
    if (line.find("soldier fire: unit") != std::string::npos && line.find(" shot ") != std::string::npos) ++shots;
  return shots;
}

TEST(AdvanceProgramRun, ThePadMovesTheTeamFarAimsItsFireAndThrowsAGrenade) {
  ProgramRunSetup setup;
  setup.script_path = GAME_TEST_BINARY_DIR "/data/advance.txt";
  setup.frames = 1100;
  setup.launch_command = "outpost";
  // The garrison out of the level: its fire from the farmhouse on the
  // squad in the yard takes half the team into protecting itself and holds
  // the others' bursts along the sector. The command cursor once
  // walked, and the fire sector as X is let go.
  setup.consoles = {"Spawn.Despawn garrison_1 Now=1", "Spawn.Despawn garrison_2 Now=1", "699:cursor",
                    "739:Cursor.Target"};
  const ProgramRun run = RunGame("advance_run", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  const std::string& log = run.log;

  // The cursor opened at Alpha's leader (-16, -4) and went the length of the
  // open yard, far beyond the reach of a point out of sight.
  float cursor[3];
  ASSERT_TRUE(PointAfter(log, "cursor: mode 1 at", 0, cursor)) << log;
  EXPECT_GT(std::hypot(cursor[0] + 16.0f, cursor[2] + 4.0f), 30.0f);
  // The team was sent there, the whole team, and walked there.
  float moved[3];
  size_t move_at = 0;
  ASSERT_TRUE(PointAfter(log, "move order: team 59D598FC (buddy -1, mode 0) to", 0, moved, &move_at)) << log;
  EXPECT_NEAR(moved[0], cursor[0], 0.01f);
  EXPECT_NEAR(moved[2], cursor[2], 0.01f);
  EXPECT_GE(Count(log, "done after", move_at), 4u);

  // X held opens the fire sector, let go gives the order along it.
  ExpectStepsInOrder(log, {"HUD state: HUDStateTeamInactive -> HUDStateTeamTargetSector", "target cursor: FireCone",
                           "InputActionTeamFireOrder", "order fire: kind 2 appended",
                           "HUD state: HUDStateTeamTargetSector -> HUDStateTeamInactive",
                           "fire order: team handle 0x00000101, buddy -1", "fire order: queued CAITeamAutoFireAction",
                           "queued CAITeamFireAction", "gets CAISoldierFireAction"});
  float origin[3], direction[3];
  size_t cone_at = 0;
  ASSERT_TRUE(PointAfter(log, "target cursor: FireCone origin", 0, origin, &cone_at));
  ASSERT_TRUE(PointAfter(log, "direction", cone_at, direction));
  // The first soldier fire the order hands out aims along the sector from
  // where the team stands, and bursts follow.
  const size_t order_at = log.find("fire order: queued CAITeamAutoFireAction");
  ASSERT_NE(order_at, std::string::npos);
  float aim[3];
  size_t aim_at = 0;
  ASSERT_TRUE(PointAfter(log, "starts in mode 0 at", order_at, aim, &aim_at)) << log.substr(order_at, 4000);
  const float dx = aim[0] - moved[0], dz = aim[2] - moved[2];
  const float flat = std::hypot(direction[0], direction[2]);
  ASSERT_GT(flat, 0.5f);
  EXPECT_GT((dx * direction[0] + dz * direction[2]) / (std::hypot(dx, dz) * flat), 0.95f)
      << "aim (" << aim[0] << ", " << aim[2] << ") direction (" << direction[0] << ", " << direction[2] << ")";
  EXPECT_GE(ShotsFired(log, aim_at), 3u);

  // The right trigger: the grenade cursor, the throw order, the throw.
  ExpectStepsInOrder(log, {"HUD state: HUDStateTeamInactive -> HUDStateGrenade", "order grenade: kind 8 appended",
                           "HUD state: HUDStateGrenade -> HUDStateTeamInactive",
                           "grenade order: queued CAISoldierGrenadeAction", "throws its grenade"});
}

// The units given a formation slot from `from` on ("move formation: unit N").
std::vector<int> FormationUnits(const std::string& log, size_t from) {
  std::vector<int> units;
  const std::string head = "move formation: unit ";
  for (size_t at = log.find(head, from); at != std::string::npos; at = log.find(head, at + 1))
    units.push_back(std::atoi(log.c_str() + at + head.size()));
  return units;
}

// Holding the buddy button as ACTION gives the move sends the first buddy
// team alone: the team splits and only that half's two soldiers take
// formation slots and walk there (the garrison's patrollers walk their own
// beat meanwhile).
TEST(AdvanceProgramRun, TheBuddyButtonHeldWithActionMovesThatBuddyTeamAlone) {
  ProgramRunSetup setup;
  setup.script =
      "1 0 insert\n150 0 down RIGHT\n152 0 up RIGHT\n160 0 down UP\n162 0 up UP\n"
      "180 0 axis LSTICK_X -32767\n190 0 axis LSTICK_X 0\n"
      "226 0 down XTRA1\n230 0 down ACTION\n232 0 up ACTION\n236 0 up XTRA1\n";
  setup.frames = 420;
  setup.launch_command = "outpost";
  const ProgramRun run = RunGame("advance_buddy_run", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  ExpectStepsInOrder(run.log, {"InputActionTeamMoveOrder 50339BB2 (team 00000101, buddy 0)",
                               "move order: team 59D598FC (buddy 0, mode 0)", "AI team 59D598FC split: 2 and 3 members"});
  const size_t order_at = run.log.find("move order: team 59D598FC (buddy 0");
  const std::vector<int> units = FormationUnits(run.log, order_at);
  EXPECT_EQ(units.size(), 2u) << run.log.substr(order_at, 6000);
  for (const int unit : units)
    EXPECT_EQ(Count(run.log, "path: unit " + std::to_string(unit) + " done after", order_at), 1u) << unit;
}

}  // namespace
