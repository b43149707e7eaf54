// The program's own run of "outpost" with a pad that nobody touches (the
// squad holds at its start, out of the gunners' fire, which would down the
// first squad and lose the mission) and the gate's alarm raised from the
// console: the level's script groups resolve and its two control zones are
// set up at the start, the garrison's patrol order makes the garrison's
// live group, the zones are counted once a second of game time, the alarm's
// hold order makes the Axis group's live group with its area and team, the
// patrol, asked for at once from a reserve encounter, comes in at the gate,
// walks to his stand point, announces his arrival and comes into play, the
// gate's encounter brings in the third, the console lists the groups and the
// building zone's counts (the garrison's two in the east room), and the
// console's despawn sends the patrol back out through the nearest node,
// where he leaves play and his script is released.
#include <cstdio>
#include <string>

#include "core/text/crc_string.h"
#include "shell/program_run_support.h"

namespace {

std::string Hex(uint32_t value) {
  char text[12];
  std::snprintf(text, sizeof text, "%08X", value);
  return text;
}

size_t Count(const std::string& log, const std::string& text) {
  size_t n = 0;
  for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
  return n;
}

TEST(GroupsProgramRunTest, TheGatesAlarmMakesTheAxisLiveGroupAndTheZonesAreCountedEverySecond) {
  ProgramRunSetup setup;
  setup.script_path = GAME_TEST_BINARY_DIR "/data/pad.txt";
  setup.frames = 1500;
  setup.launch_command = "outpost";
  setup.consoles = {"200:Spawn.Encounter axis_reserve Group=AxisGroup MaxValue=5 AutoSpawnOff=1 GenericString=north_gate",
                    "210:Spawn.Request axis_reserve", "300:Trigger.Set gate_alarm", "900:Group.List", "900:Group.Zones", "1000:Group.Despawn enemy_2",
                    "1000:Group.Despawn nobody"};
  const ProgramRun run = RunGame("groups_gate", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  const std::string axis = Hex(CrcString(0, "AxisGroup"));
  const std::string building_zone = "control zone 0x" + Hex(CrcString(0, "building_rooms")) + ": 2 points, 2 regions";
  const std::string live_group = "new live group 0x" + axis + ", 3 members, team found, area yes";
  const std::string hold = "takes order 0x" + Hex(CrcString(0, "axis_hold"));
  const std::string patrol = "group member " + Hex(CrcString(0, "enemy_2")) + ": in play";
  const std::string listed = "console: live group " + axis + ": fire team no, order " +
                             Hex(CrcString(0, "axis_hold")) + " kind 0, area yes";
  const std::string leaves = "group member " + Hex(CrcString(0, "enemy_2")) + ": leaving through spawn node";
  const std::string released =
      "core " + Hex(CrcString(0, "enemy_2")) + ": its unit is out of the world, its script released";
  const std::string gone = "despawned: core " + Hex(CrcString(0, "enemy_2"));
  ExpectStepsInOrder(run.log, {
                                  "state Game entered",
                                  "group members: 16 units joined 6 groups",
                                  building_zone.c_str(),
                                  "control-zone census 1: ",
                                  "manual trigger gate_alarm",
                                  hold.c_str(),
                                  live_group.c_str(),
                                  listed.c_str(),
                                  "point 1: 1 regions, node 1 at (4.00, 0.00, 8.00), side 1: 2",
                                  "2 zones, census timer",
                                  leaves.c_str(),
                                  "Group.Despawn: enemy_2 heads for the nearest spawn node",
                                  "Group.Despawn: no group member named nobody",
                                  released.c_str(),
                                  gone.c_str(),
                              });
  // The garrison's patrol order, given at the start, makes the garrison's
  // live group: the fire team's two, with the building as their area.
  const std::string garrison = Hex(CrcString(0, "Garrison"));
  const std::string patrol_order = "takes order 0x" + Hex(CrcString(0, "garrison_patrol"));
  const std::string garrison_group = "new live group 0x" + garrison + ", 2 members, team found, area yes";
  ExpectStepsInOrder(run.log, {"group members: 16 units joined 6 groups", patrol_order.c_str(),
                               garrison_group.c_str(), "manual trigger gate_alarm"});
  EXPECT_EQ(Count(run.log, "new live group 0x" + garrison), 1u);
  // The member a reserve encounter's direct request brings in comes through
  // the gate node with the request's announcement: he walks to a stand point
  // of the node, announces himself there and comes into play; the one the
  // gate's encounter queues up later comes in without it.
  const std::string patrol_id = Hex(CrcString(0, "enemy_2"));
  const std::string announces =
      "group member " + patrol_id + ": announces his arrival (voice-over event " + Hex(0x1985E009u) + ")";
  ExpectStepsInOrder(run.log, {"Spawn.Request axis_reserve", ("spawn: core " + patrol_id).c_str(),
                               "Spawn.Request: a member spawned", announces.c_str(), patrol.c_str(), "manual trigger gate_alarm",
                               ("spawned: core " + Hex(CrcString(0, "enemy_3"))).c_str()});
  EXPECT_EQ(Count(run.log, ": announces his arrival"), 1u);
  // Once a second of game time over the run's 50 seconds, not each frame.
  const size_t censuses = Count(run.log, "control-zone census ");
  EXPECT_GE(censuses, 40u);
  EXPECT_LE(censuses, 51u);
  // One live group for the Axis, however often its order is given.
  EXPECT_EQ(Count(run.log, "new live group 0x" + axis), 1u);
}

}  // namespace
