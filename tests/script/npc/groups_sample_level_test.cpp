// The group AI on the program's own path: the sample level "outpost"
// resolves its script groups and sets up its control zone at the start,
// counts the zone once a second of game time from the frame, builds the
// Axis group's live group when its hold order fires, lists both on the
// console, and leaves nothing to the next level.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "app/level/sample_level_log_test.h"
#include "core/debug/console.h"
#include "core/text/crc_string.h"
#include "script/manual_trigger.h"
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
  ASSERT_EQ(groups.zones.zoneList.size(), 1u);
  EXPECT_EQ(LoggedAll({"control zone 0x" + Hex(CrcStringConst("path_east")), "path graph built"}), 1u) << LogText();
  const CGroup* axis_group = groups.FindGroup(CrcStringConst("AxisGroup"));
  ASSERT_NE(axis_group, nullptr);
  EXPECT_EQ(axis_group->units.size(), 3u);
  EXPECT_EQ(groups.FindGroupAI(CrcStringConst("AxisGroup")), nullptr);

  // One census on the first frame, then one a second of game time.
  const size_t censuses = Logged("control-zone census");
  EXPECT_GE(censuses, 1u);
  for (int frame = 0; frame < 62; ++frame) Frame();
  EXPECT_EQ(Logged("control-zone census"), censuses + 2) << LogText();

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
  EXPECT_EQ(groups.zones.zoneList.size(), 1u);
  Quit();
}

}  // namespace
