// The group AI on the program's own path: the sample level "outpost"
// resolves its script groups and sets up its control zone at the start,
// counts the zone once a second of game time from the frame, builds the
// Axis group's live group when its hold order fires, lists both on the
// console, and leaves nothing to the next level; the console's despawn walks
// a member out through the nearest spawn node.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "app/level/sample_level_log_test.h"
#include "app/recording.h"
#include "app/world_snapshot.h"
#include "core/debug/console.h"
#include "core/serial/bit_buffer.h"
#include "core/text/crc_string.h"
#include "foundation/class_table.h"
#include "script/manual_trigger.h"
#include "script/npc/control_zones.h"
#include "script/npc/entity_script.h"
#include "script/npc/group_manager.h"
#include "script/npc/group_member_script.h"
#include "script/script.h"
#include "script/script_manager.h"
#include "world/core.h"
#include "world/spawn_node.h"
#include "world/world_services.h"

namespace {

class GroupsSampleLevelTest : public SampleLevelLogTest {
 protected:
  GroupsSampleLevelTest() : SampleLevelLogTest(LogLevel::Info) {}
  static std::string Hex(uint32_t value) {
    char text[12];
    std::snprintf(text, sizeof text, "%08X", value);
    return text;
  }
};

TEST_F(GroupsSampleLevelTest, TheOutpostsGroupsResolveItsZoneIsCountedAndTheAxisHoldMakesALiveGroup) {
  StartUp();
  EnterGame("outpost");
  CGroupManager& groups = CGroupManager::Get();
  EXPECT_EQ(Logged("group members: "), 1u) << LogText();
  ASSERT_EQ(groups.zones.zoneList.size(), 2u);
  EXPECT_EQ(LoggedAll({"control zone 0x" + Hex(CrcStringConst("path_east")), "path graph built"}), 1u) << LogText();
  // The building's zone: a point in each room, at the path graph's node on
  // that room's waypoint, counting who stands in the room's region.
  const CControlZone* building = groups.zones.FindZone(CrcStringConst("building_rooms"));
  ASSERT_NE(building, nullptr);
  EXPECT_EQ(LoggedAll({"control zone 0x" + Hex(CrcStringConst("building_rooms")), "2 points, 2 regions",
                       "path graph built (2 nodes)"}),
            1u)
      << LogText();
  ASSERT_EQ(building->points.size(), 2u);
  const struct {
    const char* room;
    Vector3 at;
  } rooms[] = {{"RoomWest", {-4.0f, 0.0f, 8.0f}}, {"RoomEast", {4.0f, 0.0f, 8.0f}}};
  for (size_t i = 0; i < 2; ++i) {
    const CControlPoint& point = *building->points[i];
    ASSERT_EQ(point.regions.size(), 1u);
    EXPECT_EQ(point.regions[0], CrcString(0, rooms[i].room)) << rooms[i].room;
    EXPECT_EQ(point.graphNode, i) << rooms[i].room;
    EXPECT_EQ(point.position.x, rooms[i].at.x) << rooms[i].room;
    EXPECT_EQ(point.position.z, rooms[i].at.z) << rooms[i].room;
  }
  const CGroup* axis_group = groups.FindGroup(CrcStringConst("AxisGroup"));
  ASSERT_NE(axis_group, nullptr);
  EXPECT_EQ(axis_group->units.size(), 3u);
  EXPECT_EQ(groups.FindGroupAI(CrcStringConst("AxisGroup")), nullptr);

  // One census on the first frame, then one a second of game time.
  const size_t censuses = Logged("control-zone census");
  EXPECT_GE(censuses, 1u);
  for (int frame = 0; frame < 62; ++frame) Frame();
  EXPECT_EQ(Logged("control-zone census"), censuses + 2) << LogText();
  // The garrison's two (side 1) stand in the east room, nobody in the west.
  EXPECT_EQ(building->points[1]->sideCounts[1], 2u);
  for (const uint8_t count : building->points[0]->sideCounts) EXPECT_EQ(count, 0u);

  // The gate's alarm opens the gate: the Axis group's hold order makes its
  // live group with the guard area, and its members take the order.
  ASSERT_TRUE(CManualTrigger::SetByName(CrcStringConst("gate_alarm"), true, 0));
  for (int frame = 0; frame < 10; ++frame) Frame();
  const CGroupAI* axis = groups.FindGroupAI(CrcStringConst("AxisGroup"));
  ASSERT_NE(axis, nullptr) << LogText();
  EXPECT_EQ(axis->order.orderName, CrcStringConst("axis_hold"));
  EXPECT_EQ(axis->order.hasArea, 1);
  EXPECT_EQ(axis->fireTeam, 0);
  EXPECT_EQ(axis->members.size(), 3u);
  for (CCore* member : axis->MemberUnits()) {
    EXPECT_EQ(member->group_ai, axis);
    EXPECT_EQ(member->order.orderName, CrcStringConst("axis_hold"));
  }
  EXPECT_EQ(LoggedAll({"new live group 0x" + Hex(CrcStringConst("AxisGroup")),
                       "order 0x" + Hex(CrcStringConst("axis_hold")), "3 members", "area yes"}),
            1u)
      << LogText();

  const std::string listed = Console("Group.List");
  EXPECT_NE(listed.find("live group " + Hex(CrcStringConst("AxisGroup"))), std::string::npos) << listed;
  const std::string zones = Console("Group.Zones");
  EXPECT_NE(zones.find("zone " + Hex(CrcStringConst("path_east"))), std::string::npos) << zones;

  // The level's end empties the manager; the next level starts afresh.
  ReturnToShell();
  EXPECT_TRUE(groups.groups.empty());
  EXPECT_TRUE(groups.groupAIs.empty());
  EXPECT_TRUE(groups.zones.zoneList.empty());
  EXPECT_EQ(groups.zones.censusTimer, 0.0f);
  EXPECT_EQ(groups.proxGroupCounter, 0u);
  EnterGame("outpost");
  EXPECT_EQ(groups.FindGroupAI(CrcStringConst("AxisGroup")), nullptr);
  EXPECT_EQ(groups.zones.zoneList.size(), 2u);
  Quit();
}

// A save taken with live groups, a claimed destination in the Axis group's
// history, and the encounter's member, come in at the gate, on his way out again
// through the nearest spawn node, loads
// into the level started afresh and goes on frame for frame as the level that
// was not stopped: the same script checksum and synchronisation values.
class GroupsSnapshotTest : public GroupsSampleLevelTest {
 protected:
  template <class Condition>
  bool FramesUntil(Condition condition, int most) {
    for (int i = 0; i < most && !condition(); ++i) Frame();
    return condition();
  }
};

TEST_F(GroupsSnapshotTest, ASaveWithLiveGroupsAndAMemberOnHisWayOutGoesOnFrameForFrame) {
  StartUp();
  EnterGame("outpost");
  CGroupManager& groups = CGroupManager::Get();
  CSpawnManager& spawns = CSpawnManager::Get();
  ASSERT_TRUE(CManualTrigger::SetByName(CrcStringConst("gate_alarm"), true, 0));
  CCore* patrol = spawns.FindCore(CrcStringConst("enemy_2"));
  ASSERT_NE(patrol, nullptr);
  ASSERT_TRUE(FramesUntil([&] { return patrol->spawn_state == kCoreInWorld; }, 300)) << LogText();
  CGroupAI* axis = groups.FindGroupAI(CrcStringConst("AxisGroup"));
  ASSERT_NE(axis, nullptr);
  CGroupMemberScript* leaving = patrol->GetGroupMemberScript();
  ASSERT_NE(leaving, nullptr);
  ASSERT_TRUE(FramesUntil([&] { return !leaving->IsSpawning(); }, 300)) << LogText();
  axis->RecordGoalDestination(patrol, Vector3{10.0f, 0.0f, 9.0f});
  leaving->DespawnAtNearestNode();
  ASSERT_TRUE(leaving->IsLeaving()) << LogText();
  for (int i = 0; i < 5; ++i) Frame();
  ASSERT_NE(patrol->GetAIActor(), nullptr);

  std::vector<uint8_t> bytes(512 * 1024);
  CBitBuffer snapshot(bytes.data(), bytes.size(), false);
  ASSERT_TRUE(SaveWorldSnapshot(snapshot, CClassTable::Get()));
  struct Step {
    uint32_t sync;
    uint32_t scripts;
    bool operator==(const Step&) const = default;
  };
  const auto run = [&] {
    std::vector<Step> steps;
    for (int i = 0; i < 150; ++i) {
      Frame();
      steps.push_back({ComputeRecordingSyncValue(), CScriptManager::Get().ComputeSyncChecksum()});
    }
    return steps;
  };
  const int32_t leaving_id = leaving->ScriptId();
  const std::vector<Step> unsaved = run();
  // He left play at the node within the frames; his script went with him,
  // its query listener too.
  EXPECT_EQ(patrol->GetAIActor(), nullptr) << LogText();
  EXPECT_EQ(patrol->script, nullptr);
  EXPECT_EQ(SendUnitQueryEvent(leaving_id), nullptr);
  EXPECT_EQ(CScript::FromId(leaving_id), nullptr);
  ReturnToShell();

  EnterGame("outpost");
  ASSERT_TRUE(snapshot.SetPosition(0));
  ASSERT_TRUE(LoadWorldSnapshot(snapshot, CClassTable::Get())) << LogText();
  axis = groups.FindGroupAI(CrcStringConst("AxisGroup"));
  ASSERT_NE(axis, nullptr);
  EXPECT_EQ(axis->members.size(), 3u);
  patrol = spawns.FindCore(CrcStringConst("enemy_2"));
  ASSERT_NE(patrol, nullptr);
  leaving = patrol->GetGroupMemberScript();
  ASSERT_NE(leaving, nullptr);
  EXPECT_TRUE(leaving->IsLeaving());
  const std::vector<Step> loaded = run();
  ASSERT_EQ(loaded.size(), unsaved.size());
  for (size_t i = 0; i < loaded.size(); ++i) {
    EXPECT_EQ(loaded[i].scripts, unsaved[i].scripts) << "frame " << i;
    ASSERT_EQ(loaded[i].sync, unsaved[i].sync) << "frame " << i;
  }
  EXPECT_EQ(patrol->GetAIActor(), nullptr);
  EXPECT_EQ(patrol->script, nullptr);
  ReturnToShell();
  Quit();
}

// A save taken after the gate's alarm but before the encounter brings the
// patrol in: the unit made after the load is the same unit, with the same
// script id, as in the run that was not stopped, and everything that follows
// (his walk in, the Axis group's choices) goes on frame for frame.
TEST_F(GroupsSnapshotTest, ASaveBeforeTheEncounterSpawnsGoesOnFrameForFrameThroughTheSpawn) {
  StartUp();
  EnterGame("outpost");
  CSpawnManager& spawns = CSpawnManager::Get();
  ASSERT_TRUE(CManualTrigger::SetByName(CrcStringConst("gate_alarm"), true, 0));
  for (int i = 0; i < 3; ++i) Frame();
  CCore* patrol = spawns.FindCore(CrcStringConst("enemy_2"));
  ASSERT_NE(patrol, nullptr);
  ASSERT_NE(patrol->spawn_state, kCoreInWorld) << "the save must come before the spawn";

  std::vector<uint8_t> bytes(512 * 1024);
  CBitBuffer snapshot(bytes.data(), bytes.size(), false);
  ASSERT_TRUE(SaveWorldSnapshot(snapshot, CClassTable::Get()));
  struct Step {
    uint32_t sync;
    uint32_t scripts;
    int32_t patrol_script;
    bool operator==(const Step&) const = default;
  };
  const auto run = [&] {
    std::vector<Step> steps;
    CCore* core = spawns.FindCore(CrcStringConst("enemy_2"));
    for (int i = 0; i < 300; ++i) {
      Frame();
      const CScript* script = core != nullptr ? core->GetScript() : nullptr;
      steps.push_back({ComputeRecordingSyncValue(), CScriptManager::Get().ComputeSyncChecksum(),
                       script != nullptr ? script->ScriptId() : -1});
    }
    return steps;
  };
  const std::vector<Step> unsaved = run();
  ASSERT_EQ(patrol->spawn_state, kCoreInWorld) << LogText();
  ReturnToShell();

  EnterGame("outpost");
  ASSERT_TRUE(snapshot.SetPosition(0));
  ASSERT_TRUE(LoadWorldSnapshot(snapshot, CClassTable::Get())) << LogText();
  const std::vector<Step> loaded = run();
  ASSERT_EQ(loaded.size(), unsaved.size());
  for (size_t i = 0; i < loaded.size(); ++i) {
    EXPECT_EQ(loaded[i].patrol_script, unsaved[i].patrol_script) << "frame " << i;
    EXPECT_EQ(loaded[i].scripts, unsaved[i].scripts) << "frame " << i;
    ASSERT_EQ(loaded[i].sync, unsaved[i].sync) << "frame " << i;
  }
  ReturnToShell();
  Quit();
}

// Shell, Game, Shell, Game with live groups (the Axis hold's, a proximity
// group round the patrol) and the patrol on his way out through a node: the
// level's end leaves nothing of them, and the next level starts with empty
// lists, its own zones and the proximity counter at 0.
TEST_F(GroupsSnapshotTest, ALevelLeftWithLiveGroupsAndAMemberOnHisWayOutLeavesNothingBehind) {
  StartUp();
  CGroupManager& groups = CGroupManager::Get();
  CSpawnManager& spawns = CSpawnManager::Get();
  for (int level = 0; level < 2; ++level) {
    SCOPED_TRACE(level);
    EnterGame("outpost");
    EXPECT_TRUE(groups.groupAIs.empty());
    EXPECT_EQ(groups.proxGroupCounter, 0u);
    EXPECT_EQ(groups.zones.zoneList.size(), 2u);
    EXPECT_EQ(groups.groups.size(), 7u) << "the five fire teams and groups, the villagers and the reserves";
    ASSERT_TRUE(CManualTrigger::SetByName(CrcStringConst("gate_alarm"), true, 0));
    CCore* patrol = spawns.FindCore(CrcStringConst("enemy_2"));
    ASSERT_NE(patrol, nullptr);
    ASSERT_TRUE(FramesUntil([&] { return patrol->spawn_state == kCoreInWorld; }, 300)) << LogText();
    COrderParams around;
    around.orderKind = 5;
    around.followedEntity = patrol->entity_id;
    ASSERT_TRUE(groups.GiveOrder(0, around));
    EXPECT_EQ(groups.proxGroupCounter, 1u);
    CGroupMemberScript* leaving = patrol->GetGroupMemberScript();
    ASSERT_NE(leaving, nullptr);
    leaving->DespawnAtNearestNode();
    ASSERT_TRUE(leaving->IsLeaving());
    for (int i = 0; i < 3; ++i) Frame();
    // The Axis hold's, the garrison's patrol's and the proximity group.
    EXPECT_EQ(groups.groupAIs.size(), 3u);
    ReturnToShell();
    EXPECT_TRUE(groups.groups.empty());
    EXPECT_TRUE(groups.groupAIs.empty());
    EXPECT_TRUE(groups.zones.zoneList.empty());
    EXPECT_EQ(groups.proxGroupCounter, 0u);
  }
  Quit();
}

// The console's despawn: a group member walks to the nearest spawn node of
// his side and leaves play there, his script and its query listener going
// with him; a unit without a group member script (the player's soldiers)
// has no node to walk to and leaves at the next frame, as does a member
// asked with "Now=1"; a command it cannot read changes nothing.
class GroupDespawnSampleLevelTest : public GroupsSnapshotTest {
 protected:
  static float FlatDistance(const Vector3& a, const Vector3& b) {
    const float dx = a.x - b.x;
    const float dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
  }
};

TEST_F(GroupDespawnSampleLevelTest, AMemberWalksOutThroughTheNearestNodeAndOthersLeaveAtOnce) {
  StartUp();
  EnterGame("outpost");
  CSpawnManager& spawns = CSpawnManager::Get();
  CCore* walker = spawns.FindCore(CrcStringConst("enemy_2"));
  CCore* taken = spawns.FindCore(CrcStringConst("garrison_2"));
  CCore* player_soldier = spawns.FindCore(CrcStringConst("soldier_d"));
  ASSERT_NE(walker, nullptr);
  ASSERT_NE(taken, nullptr);
  ASSERT_NE(player_soldier, nullptr);
  ASSERT_NE(taken->GetGroupMemberScript(), nullptr);
  ASSERT_NE(player_soldier->GetAIActor(), nullptr);
  ASSERT_NE(player_soldier->GetGroupMemberScript(), nullptr) << "the player's soldiers run their member kind";
  ASSERT_FALSE(player_soldier->IsNonPlayerSoldier());
  // The patrol, brought in at the gate from a reserve encounter, walks to
  // his stand point and comes into play.
  for (int i = 0; i < 5; ++i) Frame();
  Console("Spawn.Encounter axis_reserve Group=AxisGroup MaxValue=5 AutoSpawnOff=1 GenericString=north_gate");
  Console("Spawn.Request axis_reserve");
  ASSERT_TRUE(FramesUntil([&] { return walker->spawn_state == kCoreInWorld; }, 300)) << LogText();
  CGroupMemberScript* member = walker->GetGroupMemberScript();
  ASSERT_NE(member, nullptr);
  ASSERT_TRUE(FramesUntil([&] { return !member->IsSpawning(); }, 300)) << LogText();
  for (int i = 0; i < 30; ++i) Frame();

  // What the command cannot read, or a name of nobody, changes nothing.
  const struct {
    const char* command;
    const char* reply;
  } refused[] = {
      {"Spawn.Despawn", "usage: Spawn.Despawn CORE [Now=1]"},
      {"Spawn.Despawn enemy_2 Now=2", "usage: Spawn.Despawn CORE [Now=1]"},
      {"Spawn.Despawn enemy_2 Soon=1", "usage: Spawn.Despawn CORE [Now=1]"},
      {"Spawn.Despawn enemy_2 Now=1 Now=1", "usage: Spawn.Despawn CORE [Now=1]"},
      {"Spawn.Despawn nobody", "Spawn.Despawn: no unit named nobody in the world"},
  };
  for (const auto& row : refused) {
    const std::string printed = Console(row.command);
    EXPECT_NE(printed.find(row.reply), std::string::npos) << row.command << "\n" << printed;
  }
  Frame();
  EXPECT_FALSE(member->IsLeaving());
  EXPECT_NE(walker->GetAIActor(), nullptr);
  EXPECT_TRUE(spawns.despawn_now.empty());

  // The player's soldier has no node to walk to: he leaves at the next frame.
  std::string printed = Console("Spawn.Despawn soldier_d");
  EXPECT_NE(
      printed.find("Spawn.Despawn: soldier_d leaves at the next frame (the player's soldier, so no spawn "
                   "node to walk to)"),
      std::string::npos)
      << printed;
  printed = Console("Spawn.Despawn soldier_d");
  EXPECT_NE(printed.find("Spawn.Despawn: soldier_d leaves at the next frame already"), std::string::npos)
      << printed;
  EXPECT_TRUE(FramesUntil([&] { return player_soldier->GetAIActor() == nullptr; }, 10)) << LogText();

  // A member asked with Now=1 goes the same way, without a walk.
  printed = Console("Spawn.Despawn garrison_2 Now=1");
  EXPECT_NE(printed.find("Spawn.Despawn: garrison_2 leaves at the next frame (at once, as asked)"),
            std::string::npos)
      << printed;
  EXPECT_FALSE(taken->GetGroupMemberScript()->IsLeaving());
  EXPECT_TRUE(FramesUntil([&] { return taken->GetAIActor() == nullptr; }, 10)) << LogText();
  EXPECT_EQ(Logged("group member " + Hex(CrcStringConst("garrison_2")) + ": leaving through"), 0u);

  // The member walks to the nearest node of his side.
  const Vector3 start = member->GetPosition();
  const int32_t script_id = member->ScriptId();
  ASSERT_GT(script_id, 0);
  log_.clear();
  printed = Console("Spawn.Despawn enemy_2");
  ASSERT_TRUE(member->IsLeaving()) << printed;
  const CSpawnNode* node = member->SpawnNode();
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node, spawns.FindNearestSpawnNode(start, walker->GetFaction()));
  EXPECT_NE(printed.find("Spawn.Despawn: enemy_2 walks to spawn node " + Hex(node->name_hash) +
                         ", where he leaves play"),
            std::string::npos)
      << printed;
  // His way out: to a stand point of the node's path, then into the node
  // at its first point, where he leaves play.
  const Vector3 entry = node->Position();
  const CWaypoint* stand_point = node->PickPathPoint(0);
  ASSERT_NE(stand_point, nullptr);
  const Vector3 stand = stand_point->position;
  EXPECT_GT(FlatDistance(start, stand), 1.0f) << "a walk to show";
  EXPECT_GT(FlatDistance(stand, entry), 1.0f);
  // Frame by frame until he is out of play: he reaches the stand point and
  // is last seen at the node's entry.
  Vector3 last = start;
  float nearest_stand = FlatDistance(start, stand);
  for (int i = 0; i < 900 && walker->GetAIActor() != nullptr; ++i) {
    last = member->GetPosition();
    nearest_stand = std::min(nearest_stand, FlatDistance(last, stand));
    Frame();
  }
  ASSERT_EQ(walker->GetAIActor(), nullptr) << LogText();
  EXPECT_LT(FlatDistance(last, entry), 1.0f) << "last seen at " << last.x << ", " << last.z;
  EXPECT_LT(nearest_stand, 0.5f);
  const std::string id = Hex(CrcStringConst("enemy_2"));
  EXPECT_EQ(LoggedAll({"group member " + id, "leaving through spawn node " + Hex(node->name_hash)}), 1u)
      << LogText();
  EXPECT_EQ(LoggedAll({"group member " + id, "steps into spawn node " + Hex(node->name_hash)}), 1u)
      << LogText();
  EXPECT_EQ(LoggedAll({"group member " + id, "leaves play in spawn node " + Hex(node->name_hash)}), 1u)
      << LogText();
  EXPECT_EQ(Logged("core " + id + ": its unit is out of the world, its script released"), 1u) << LogText();
  // His script and its query listener are gone.
  EXPECT_EQ(walker->GetScript(), nullptr);
  EXPECT_EQ(CScript::FromId(script_id), nullptr);
  EXPECT_EQ(SendUnitQueryEvent(script_id), nullptr);
  // Out of play, the command finds nobody to send.
  printed = Console("Spawn.Despawn enemy_2");
  EXPECT_NE(printed.find("no unit named enemy_2 in the world"), std::string::npos) << printed;
  ReturnToShell();
  Quit();
}

}  // namespace
