// The path graphs of the sample level "outpost" on the program's own path:
// the level start builds them (the region graph, the crate's corners, the
// road from "RoadData"), the frames keep the obstacles current, paths lead
// from the rooms out to the yard and along the road, and the change back to
// the front end releases everything.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/ai_graph_pools.h"
#include "ai/nav/nav_world.h"
#include "app/level/level_start.h"
#include "app/level/sample_level_driver.h"
#include "core/text/crc_string.h"
#include "world/core.h"
#include "core/debug/console.h"
#include "core/debug/log.h"
#include "core/math/matrix_ops.h"
#include "script/script_manager.h"

namespace {

class NavPathSampleLevelTest : public SampleLevelDriverTest {
 protected:
  void SetUp() override {
    SampleLevelDriverTest::SetUp();
    SetLogLevel(LogLevel::Info);
    SetLogSink([this](LogLevel, const char* category, const std::string& text) {
      lines_.push_back(std::string(category) + ": " + text);
    });
  }
  void TearDown() override {
    if (LevelLoaded) ReturnToShell();
    SetLogSink(nullptr);
    SetLogLevel(LogLevel::Warning);
    CNavWorld::Reset(CNavWorld::Get());
    SampleLevelDriverTest::TearDown();
  }
  bool Logged(const std::string& part) const {
    for (const std::string& line : lines_)
      if (line.find(part) != std::string::npos) return true;
    return false;
  }
  std::vector<std::string> Console(const char* command) {
    const size_t before = lines_.size();
    EXPECT_TRUE(ExecuteConsoleCommand(command)) << command;
    std::vector<std::string> printed;
    for (size_t i = before; i < lines_.size(); ++i)
      if (lines_[i] != std::string("console: ") + command) printed.push_back(lines_[i]);
    return printed;
  }
  uint32_t Find(Vector4 a, Vector4 b, uint32_t graph, CNavPath* path) {
    return CNavWorld::FindPath(&CNavSearchParams::Get(), &a, path, nullptr, true, true, nullptr, nullptr,
                               graph == 1 ? 5.0f : 0.0f, graph, true, nullptr, nullptr, &b);
  }

  std::vector<std::string> lines_;
};

TEST_F(NavPathSampleLevelTest, TheLevelStartBuildsTheGraphsAndPathsLeadOutOfTheRoomsAndAlongTheRoad) {
  StartUp();
  EnterGame("outpost");
  Frame(33);
  CNavWorld* world = CNavWorld::Get();
  ASSERT_NE(world->RegionGraph(), nullptr);
  ASSERT_NE(world->RoadGraph(), nullptr);
  EXPECT_GT(world->RegionGraph()->nodes.Count(), 20);
  EXPECT_TRUE(Logged("nav: path graphs built:"));
  EXPECT_FALSE(Logged("[warning] nav"));
  // "RoadData" from the level file: four waypoints, three connections.
  ASSERT_NE(CScriptManager::Get().FindPath(CrcString(0, "RoadData")), nullptr);
  EXPECT_EQ(world->RoadGraph()->nodes.Count(), 4);
  EXPECT_EQ(world->RoadGraph()->segments.Count(), 3);
  // The crate's corners are nodes of the region graph, and the cell map was
  // built while the level loaded.
  ASSERT_EQ(world->ObstacleRegions().Count(), 1);
  CNavCellRegion* crate = world->ObstacleRegions().Head()->value;
  EXPECT_EQ(crate->GetOwnNodes().Count(), 4);
  EXPECT_EQ(crate->AttachedRegions().Count(), 1);
  EXPECT_TRUE(world->CellMapBuilt());

  // From the east room (region flag bit 2) out to the yard: a graph path
  // whose points in that room are pinned; it leaves by the window, which the
  // walks pass.
  CNavPath path;
  ASSERT_EQ(Find(Vector4{4, 0, 8, 1}, Vector4{-4, 0, -4, 1}, 0, &path), 1u);
  bool pinned = false;
  for (const CNavPathPoint& point : path.points) pinned = pinned || (point.flags & nav_path_flag::kPinned) != 0;
  EXPECT_TRUE(pinned);
  EXPECT_EQ(path.points.Head()->value.position.x, 4.0f);
  EXPECT_EQ(path.points.Tail()->value.position.z, -4.0f);
  CNavPath::Release(&path);
  // From the west room, whose wall hides the yard: its door (cell bit 2)
  // stops the pairing walk, so the way out runs through the east room and
  // its window, the building's open side.
  ASSERT_EQ(Find(Vector4{-4, 0, 10, 1}, Vector4{-12, 0, -6, 1}, 0, &path), 1u);
  bool by_window = false;
  for (const CNavPathPoint& point : path.points)
    by_window = by_window || (point.position.x > 2.5f && point.position.x < 5.5f && point.position.z == 4.0f);
  EXPECT_TRUE(by_window);
  CNavPath::Release(&path);
  // Along the road from the yard's west end into the east yard: the
  // projections onto the road lead the way, the road's bend point between.
  ASSERT_EQ(Find(Vector4{-17, 0, -6, 1}, Vector4{14, 0, 9, 1}, 1, &path), 1u);
  bool at_bend = false;
  for (const CNavPathPoint& point : path.points)
    at_bend = at_bend || (point.position.x == 16.0f && point.position.z == -5.0f);
  EXPECT_TRUE(at_bend);
  CNavPath::Release(&path);

  // The crate moved onto the way: the next frame attaches it where it is.
  Matrix44 moved = *Mat4Identity();
  moved.At(3, 0) = -4.0f;
  moved.At(3, 2) = -2.0f;
  crate->Place(moved);
  Frame(33);
  EXPECT_FALSE(crate->IsChanged());
  const Vector4 under{-4, 0, -2, 1};
  EXPECT_EQ(CNavWorld::FindRegionAtPoint(world, &under, nullptr, 2.0f), nullptr);
  EXPECT_EQ(crate->GetOwnNodes().Count(), 4);

  // The console prints a path with its points and pins.
  const std::vector<std::string> printed = Console("Nav.Path 4 0 8 -4 0 -4");
  ASSERT_GE(printed.size(), 3u);
  EXPECT_NE(printed[0].find("result 1 (graph)"), std::string::npos) << printed[0];
  bool printed_pin = false;
  for (const std::string& line : printed) printed_pin = printed_pin || line.find("pinned") != std::string::npos;
  EXPECT_TRUE(printed_pin);
  const std::vector<std::string> round = Console("Nav.Path -18 0 -6 -8 0 -6 zone -13 0 -6.2 1.5");
  ASSERT_GE(round.size(), 1u);
  EXPECT_NE(round[0].find("result 2 (straight), 3 points"), std::string::npos) << round[0];

  // Level -> front end -> level: everything of the first goes.
  const CCore requester;
  Find(Vector4{4, 0, 8, 1}, Vector4{-4, 0, -4, 1}, 0, &path);
  CNavSearchParams::Get().requester = &requester;
  CNavPath::Release(&path);
  ReturnToShell();
  EXPECT_EQ(world->RegionGraph(), nullptr);
  EXPECT_EQ(world->RoadGraph(), nullptr);
  EXPECT_EQ(CAIGraphPools::Get().nodes.Capacity(), 0u);
  EXPECT_EQ(CAIGraphPools::Get().points.UsedCount(), 0u);
  EXPECT_EQ(world->RegionValues().Count(), 0);
  EXPECT_EQ(CNavSearchParams::Get().requester, nullptr);
  EXPECT_EQ(CScriptManager::Get().FindPath(CrcString(0, "RoadData")), nullptr);
  EnterGame("outpost");
  Frame(33);
  ASSERT_NE(world->RegionGraph(), nullptr);
  EXPECT_EQ(world->RoadGraph()->nodes.Count(), 4);
  ReturnToShell();
  Quit();
}

}  // namespace
