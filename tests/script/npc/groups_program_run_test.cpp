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
// console's despawn sends the patrol back out: he walks to the nearest
// spawn node, steps into it and leaves play there, his script released and
// its id answering nobody any more; the player's soldier, who runs no group
// member script, is taken out at once.
#include <cmath>
#include <cstdio>
#include <string>

#include "core/math/math_types.h"
#include "core/text/crc_string.h"
#include "shell/program_run_support.h"

namespace {

std::string Hex(uint32_t value) {
  char text[12];
  std::snprintf(text, sizeof text, "%08X", value);
  return text;
}

// The patrol's script id in this run: the console asks for it by number
// (after the ids of the mission's records, which the level gives first).
constexpr int kPatrolScriptId = 90;

// The point written as "(x, y, z)" first after the marker that follows the
// first place the anchor stands in the log; the far corner when either is
// missing.
Vector3 PointAfter(const std::string& log, const std::string& anchor, const std::string& marker) {
  Vector3 point{1e6f, 1e6f, 1e6f};
  size_t at = log.find(anchor);
  if (at != std::string::npos) at = log.find(marker, at);
  if (at != std::string::npos) at = log.find('(', at + marker.size() - 1);
  if (at != std::string::npos) std::sscanf(log.c_str() + at + 1, "%f, %f, %f", &point.x, &point.y, &point.z);
  return point;
}

float FlatDistance(const Vector3& a, const Vector3& b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.z - b.z) * (a.z - b.z));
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
  setup.consoles = {
      "200:Spawn.Encounter axis_reserve Group=AxisGroup MaxValue=5 AutoSpawnOff=1 GenericString=north_gate",
      "210:Spawn.Request axis_reserve",
      "300:Trigger.Set gate_alarm",
      "900:Group.List",
      "900:Group.Zones",
      "1000:Spawn.Despawn enemy_2",
      "1000:Spawn.Despawn nobody",
      "1000:Script.Units",
      "1400:Script.Units",
      "1400:Script.Aid " + std::to_string(kPatrolScriptId),
      "1410:Spawn.Despawn soldier_d"};
  const ProgramRun run = RunGame("groups_gate", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  const std::string axis = Hex(CrcString(0, "AxisGroup"));
  const std::string patrol_id = Hex(CrcString(0, "enemy_2"));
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
  const std::string walks = "Spawn.Despawn: enemy_2 walks to spawn node ";
  const std::string steps_in = "steps into spawn node ";
  const std::string soldier_out = "core " + Hex(CrcString(0, "soldier_d")) + ": its unit is out of the world";
  const std::string leaves_play =
      "group member " + Hex(CrcString(0, "enemy_2")) + ": leaves play in spawn node ";
  ExpectStepsInOrder(run.log, {
                                  "state Game entered",
                                  "group members: 18 units joined 7 groups",
                                  building_zone.c_str(),
                                  "control-zone census 1: ",
                                  "manual trigger gate_alarm",
                                  hold.c_str(),
                                  live_group.c_str(),
                                  listed.c_str(),
                                  "point 1: 1 regions, node 1 at (4.00, 0.00, 8.00), side 1: 2",
                                  "2 zones, census timer",
                                  leaves.c_str(),
                                  walks.c_str(),
                                  "Spawn.Despawn: no unit named nobody in the world",
                                  steps_in.c_str(),
                                  leaves_play.c_str(),
                                  released.c_str(),
                                  gone.c_str(),
                                  "Spawn.Despawn: soldier_d leaves at the next frame (the player's soldier",
                                  soldier_out.c_str(),
                              });
  // The walk: from where he stood to the node's stand point, then into the
  // node, each step's positions apart.
  const std::string at_node = "group member " + patrol_id + ": at (";
  const Vector3 from = PointAfter(run.log, leaves, "walks from (");
  const Vector3 stand = PointAfter(run.log, leaves, "stand point (");
  const Vector3 reached = PointAfter(run.log, at_node, "at (");
  const Vector3 entry = PointAfter(run.log, at_node, steps_in);
  const Vector3 out = PointAfter(run.log, leaves_play, leaves_play);
  EXPECT_GT(FlatDistance(from, stand), 1.0f) << run.log;
  EXPECT_LT(FlatDistance(reached, stand), 1.0f) << run.log;
  EXPECT_LT(FlatDistance(out, entry), 1.0f) << run.log;
  // His script: listed with its id while he is in play, gone from the list
  // after, and the id's listener answers nobody.
  const std::string made = "name " + patrol_id + ": id " + std::to_string(kPatrolScriptId) + ",";
  const std::string listed_script =
      "console: unit script " + std::to_string(kPatrolScriptId) + ": CMemberElite name " + patrol_id;
  ExpectStepsInOrder(run.log, {made.c_str(), "Spawn.Despawn enemy_2", listed_script.c_str(), released.c_str(),
                               "Script.Units"});
  EXPECT_EQ(Count(run.log, listed_script), 1u) << "listed at the despawn, not after he left";
  // The reserve encounter, below its least again, brings him back later as
  // a new unit with a script of its own.
  ExpectStepsInOrder(run.log, {released.c_str(), ("spawned: core " + patrol_id).c_str(), "Script.Units",
                               ("CMemberElite name " + patrol_id).c_str(), "Script.Aid"});
  EXPECT_NE(run.log.find("Script.Aid: script id " + std::to_string(kPatrolScriptId) +
                         " names no human unit script"),
            std::string::npos)
      << run.log;
  // The garrison's patrol order, given at the start, makes the garrison's
  // live group: the fire team's two, with the building as their area.
  const std::string garrison = Hex(CrcString(0, "Garrison"));
  const std::string patrol_order = "takes order 0x" + Hex(CrcString(0, "garrison_patrol"));
  const std::string garrison_group = "new live group 0x" + garrison + ", 2 members, team found, area yes";
  ExpectStepsInOrder(run.log, {"group members: 18 units joined 7 groups", patrol_order.c_str(),
                               garrison_group.c_str(), "manual trigger gate_alarm"});
  EXPECT_EQ(Count(run.log, "new live group 0x" + garrison), 1u);
  // The member a reserve encounter's direct request brings in comes through
  // the gate node with the request's announcement: he walks to a stand point
  // of the node, announces himself there and comes into play; the one the
  // gate's encounter queues up later comes in without it.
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

// The pad-driven run of the gate with the log of every run: the garrison's
// patrol order makes the garrison's live group at the start (its order, its
// members and its team in the one line), and the zones are counted once a
// second of game time over the run's 66 seconds; the console lists both.
TEST(GroupsProgramRunTest, TheGateRunLogsTheLiveGroupsCreationAndEachCensus) {
  ProgramRunSetup setup;
  setup.script_path = GAME_TEST_BINARY_DIR "/data/gate.txt";
  setup.frames = 2000;
  setup.launch_command = "outpost";
  setup.consoles = {"1990:Group.List", "1990:Group.Zones"};
  const ProgramRun run = RunGame("groups_gate_pad", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  const std::string garrison = Hex(CrcString(0, "Garrison"));
  const std::string created =
      "group 0x" + garrison + " takes order 0x" + Hex(CrcString(0, "garrison_patrol")) + ": kind 0";
  const std::string live = "new live group 0x" + garrison + ", 2 members, team found, area yes";
  ExpectStepsInOrder(
      run.log, {"state Game entered", "group members: 18 units joined 7 groups",
                "control-zone census 1: ", created.c_str(), live.c_str(),
                "control-zone census 2: ", ("console: live group " + garrison + ": fire team yes").c_str(),
                "2 zones, census timer", "state Shell entered"});
  // One line says it all: the order and the live group it made.
  size_t line_start = run.log.rfind('\n', run.log.find(created));
  line_start = line_start == std::string::npos ? 0 : line_start + 1;
  const std::string line = run.log.substr(line_start, run.log.find('\n', line_start) - line_start);
  EXPECT_NE(line.find(live), std::string::npos) << line;
  EXPECT_EQ(Count(run.log, "new live group 0x"), 1u) << "nothing at the gate calls the Axis out on this run";
  const size_t censuses = Count(run.log, "control-zone census ");
  EXPECT_GE(censuses, 64u);
  EXPECT_LE(censuses, 67u);
  EXPECT_NE(run.log.find("control-zone census " + std::to_string(censuses) + ": "), std::string::npos);
}

}  // namespace
