// The group AI on the program's own path: the sample level "outpost"
// resolves its script groups and sets up its control zone at the start,
// counts the zone once a second of game time from the frame, builds the
// Axis group's live group when its hold order fires, lists both on the
// console, and leaves nothing to the next level.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/level/sample_level_log_test.h"
#include "app/recording.h"
#include "app/world_snapshot.h"
#include "core/debug/console.h"
#include "core/serial/bit_buffer.h"
#include "foundation/class_table.h"
#include "script/npc/entity_script.h"
#include "script/npc/group_member_script.h"
#include "core/text/crc_string.h"
#include "script/manual_trigger.h"
#include "script/script.h"
#include "script/script_manager.h"
#include "script/npc/control_zones.h"
#include "script/npc/group_manager.h"
#include "world/core.h"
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
    EXPECT_EQ(groups.groups.size(), 6u) << "the five fire teams and groups, and the villagers";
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

}  // namespace
