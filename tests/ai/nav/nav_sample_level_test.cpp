// The navigation of the sample level "outpost" on the program's own path: the
// data tool's code builds the level package from data/levels/outpost, the
// level start loads "level.cell" and installs the outline table, the AI
// manager's set-up fills the grid, the crate prop builds its obstacle, and the
// teardown at the change back to the front end resets it all.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/nav/nav_outlines.h"
#include "ai/nav/nav_world.h"
#include "app/level/level_start.h"
#include "app/level/sample_level_driver.h"
#include "ai/nav/nav_sample_level_fixture.h"
#include "core/debug/console.h"
#include "core/debug/log.h"

namespace {

class NavSampleLevelTest : public NavSampleLevelFixture {
 protected:
  static const CNavRegion* At(float x, float y, float z) {
    const Vector4 point{x, y, z, 1.0f};
    return CNavWorld::FindRegionAtPoint(CNavWorld::Get(), &point, nullptr, 2.0f);
  }
  static uint32_t Id(const char* name) { return CrcString(0, name); }
};

TEST_F(NavSampleLevelTest, TheProgramLoadsTheSampleLevelsNavigationAndReleasesItAtTheEnd) {
  launch_ = platform::FixedLaunchData::CommandLine("outpost");
  EXPECT_EQ(RunProgram(8), 0);
  EXPECT_TRUE(Logged("nav: level.cell: 9 regions, 58 cells, 9 twin pairs"));
  EXPECT_TRUE(Logged("nav: 3 navigation outlines installed"));
  EXPECT_FALSE(Logged("nav: level.cell refused"));
  EXPECT_FALSE(Logged("[warning] nav"));
  // The level handed back to the front end: nothing of it is left.
  EXPECT_EQ(CNavWorld::Get()->LevelRegions(), nullptr);
  EXPECT_EQ(CNavWorld::Get()->ObstacleRegions().Count(), 0);
  EXPECT_EQ(NavOutlineCount(), 0);
  EXPECT_EQ(CNavWorld::Get()->ExtentX(), 0.0f);
}

TEST_F(NavSampleLevelTest, InTheRunningLevelTheQueriesAnswerFromTheSampleNavigation) {
  StartUp();
  EnterGame("outpost");
  Frame(33);
  CNavWorld* world = CNavWorld::Get();
  ASSERT_EQ(world->LevelRegionCount(), 9);
  // The grid was filled by the AI manager's set-up: x from -30 to 30.
  EXPECT_EQ(world->ExtentX(), 60.0f);
  EXPECT_EQ(world->ExtentZ(), 40.0f);
  EXPECT_EQ(At(-10, 0, -2)->GetId(), Id("YardSouth"));
  EXPECT_EQ(At(-4, 0, 8)->GetId(), Id("RoomWest"));
  EXPECT_TRUE(At(4, 0, 8)->IsIndoor());
  EXPECT_EQ(At(22, 1.5f, -16)->GetId(), Id("Stairs"));
  EXPECT_EQ(At(27, 3, -16)->GetId(), Id("Tower"));
  EXPECT_EQ(At(27, 0, -16), nullptr);  // 3 below the tower's floor

  // The crate prop's obstacle, from the package's outline, where the prop
  // stands.
  // (The second outline is the placed fuel drum's, the third the yard
  // gate's; the burning crate stands on the first.)
  ASSERT_EQ(NavOutlineCount(), 3);
  ASSERT_EQ(world->ObstacleRegions().Count(), 4);
  const CNavCellRegion* crate = nullptr;
  for (const CNavCellRegion* region : world->ObstacleRegions())
    if (region->GetId() == Id("ammo_crate")) crate = region;
  ASSERT_NE(crate, nullptr);
  const Vector4 in_crate{-12.5f, 0, -2.5f, 1}, beside{-10, 0, -2, 1};
  EXPECT_TRUE(crate->BlocksPoint(&in_crate, 1, 0, false));
  EXPECT_FALSE(crate->BlocksPoint(&beside, 1, 0, false));

  // Walls: the window and door of the building, the sandbags, the stair.
  const std::vector<std::string> at_sandbags = Console("Nav.At -12 0 -7.5");
  ASSERT_EQ(at_sandbags.size(), 2u);
  char expected[96];
  std::snprintf(expected, sizeof expected, "region 0x%08X (#0", Id("YardSouth"));
  EXPECT_NE(at_sandbags[0].find(expected), std::string::npos) << at_sandbags[0];
  std::snprintf(expected, sizeof expected, "nearest wall 0x%08X (cell 0, flags 0x0040) at 0.500, class 0",
                CrcString(Id("YardSouth"), "_0"));
  EXPECT_NE(at_sandbags[1].find(expected), std::string::npos) << at_sandbags[1];
  // The window is a wall one fires through, never walks through; the door
  // beside it is a passage.
  const std::vector<std::string> window = Console("Nav.Segment 4 0 8 4 0 -2");
  ASSERT_EQ(window.size(), 1u);
  std::snprintf(expected, sizeof expected, "first wall 0x%08X", CrcString(Id("RoomEast"), "_1"));
  EXPECT_NE(window[0].find(expected), std::string::npos) << window[0];
  EXPECT_NE(window[0].find("at (4.000, 4.000)"), std::string::npos) << window[0];
  const std::vector<std::string> door = Console("Nav.Segment -4 0 8 -4 0 -2");
  ASSERT_EQ(door.size(), 1u);
  EXPECT_NE(door[0].find("clear"), std::string::npos) << door[0];
  const std::vector<std::string> wall = Console("Nav.Segment 6 0 8 6 0 -2");
  ASSERT_EQ(wall.size(), 1u);
  std::snprintf(expected, sizeof expected, "first wall 0x%08X", CrcString(Id("RoomEast"), "_2"));
  EXPECT_NE(wall[0].find(expected), std::string::npos) << wall[0];
  EXPECT_NE(wall[0].find("at (6.000, 4.000)"), std::string::npos) << wall[0];
  const std::vector<std::string> stair = Console("Nav.Segment 15 0 -16 22 0 -16");
  ASSERT_EQ(stair.size(), 1u);
  std::snprintf(expected, sizeof expected, "first wall 0x%08X", CrcString(Id("Field"), "_1"));
  EXPECT_NE(stair[0].find(expected), std::string::npos) << stair[0];
  const std::vector<std::string> nowhere = Console("Nav.At 100 0 100");
  ASSERT_EQ(nowhere.size(), 1u);
  EXPECT_NE(nowhere[0].find("no region"), std::string::npos);
  const std::vector<std::string> info = Console("Nav.Info");
  ASSERT_EQ(info.size(), 1u);
  EXPECT_NE(info[0].find("9 regions, 58 cells, 4 obstacles, 3 outlines"), std::string::npos) << info[0];

  ReturnToShell();
  EXPECT_EQ(world->LevelRegionCount(), 0);
  EXPECT_EQ(world->ObstacleRegions().Count(), 0);
  EXPECT_EQ(NavOutlineCount(), 0);
  Quit();
}

}  // namespace
