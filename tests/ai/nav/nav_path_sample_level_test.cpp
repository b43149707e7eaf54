// The path graphs of the sample level "outpost" on the program's own path:
// the level start builds them (the region graph, the crate's corners, the
// road from "RoadData"), the frames keep the obstacles current, paths lead
// from the inner room through the door to the yard and along the road, and
// the change back to the front end releases everything.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/ai_graph_pools.h"
#include "ai/nav/nav_flags.h"
#include "ai/nav/nav_world.h"
#include "app/level/level_start.h"
#include "app/level/sample_level_driver.h"
#include "ai/nav/nav_sample_level_fixture.h"
#include "core/debug/console.h"
#include "core/debug/log.h"
#include "core/math/matrix_ops.h"
#include "core/text/crc_string.h"
#include "script/script_manager.h"
#include "world/core.h"

namespace {

class NavPathSampleLevelTest : public NavSampleLevelFixture {
 protected:
  uint32_t Find(Vector4 a, Vector4 b, uint32_t graph, CNavPath* path) {
    return CNavWorld::FindPath(&CNavSearchParams::Get(), &a, path, nullptr, true, true, nullptr, nullptr,
                               graph == 1 ? 5.0f : 0.0f, graph, true, nullptr, nullptr, &b);
  }
};

TEST_F(NavPathSampleLevelTest, TheLevelStartBuildsTheGraphsAndPathsLeadThroughTheDoorAndAlongTheRoad) {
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
  // The crate prop's, the placed fuel drum's, the burning crate's and the
  // yard gate's obstacles.
  ASSERT_EQ(world->ObstacleRegions().Count(), 4);
  CNavCellRegion* crate = nullptr;
  for (CNavCellRegion* region : world->ObstacleRegions())
    if (region->GetId() == CrcString(0, "ammo_crate")) crate = region;
  ASSERT_NE(crate, nullptr);
  EXPECT_EQ(crate->GetOwnNodes().Count(), 4);
  EXPECT_EQ(crate->AttachedRegions().Count(), 1);
  EXPECT_TRUE(world->CellMapBuilt());

  // Out of the building: the east room is the inner room, whose only way
  // out runs through the west room and that room's door (cell bit 0) into
  // the south yard; the window beside the door is a wall. Every leg of the
  // path is a clear walk, it passes the doorway between the rooms and
  // leaves the building only through the door.
  struct Exit {
    const char* from;
    Vector4 start, end;
    bool via_inner_doorway;
  };
  for (const Exit& exit : {Exit{"east room", {4, 0, 8, 1}, {-4, 0, -4, 1}, true},
                           Exit{"east room, far corner", {7, 0, 11, 1}, {-12, 0, -6, 1}, true},
                           Exit{"west room", {-4, 0, 10, 1}, {-12, 0, -6, 1}, false}}) {
    SCOPED_TRACE(exit.from);
    CNavPath path;
    ASSERT_EQ(Find(exit.start, exit.end, 0, &path), 1u);
    ASSERT_GE(path.points.Count(), 3);
    EXPECT_EQ(path.points.Head()->value.position.x, exit.start.x);
    EXPECT_EQ(path.points.Head()->value.position.z, exit.start.z);
    EXPECT_EQ(path.points.Tail()->value.position.x, exit.end.x);
    EXPECT_EQ(path.points.Tail()->value.position.z, exit.end.z);
    int door_crossings = 0, inner_crossings = 0;
    bool pinned = false;
    for (auto* node = path.points.Head(); node != nullptr; node = node->next) {
      const CNavPathPoint& point = node->value;
      pinned = pinned || (point.flags & nav_path_flag::kPinned) != 0;
      if (node->next == nullptr) break;
      const Vector4 a{point.position.x, point.position.y, point.position.z, 1};
      const Vector4 b{node->next->value.position.x, node->next->value.position.y,
                      node->next->value.position.z, 1};
      CNavRegion* region = CNavWorld::FindRegionAtPoint(world, &a, nullptr, 2.0f);
      ASSERT_NE(region, nullptr) << a.x << " " << a.z;
      EXPECT_FALSE(world->TestSegment(&a, &b, nullptr, false, nullptr, nullptr, nullptr, false, nullptr,
                                      nullptr, region))
          << "leg (" << a.x << ", " << a.z << ") -> (" << b.x << ", " << b.z << ")";
      // Where the leg crosses the building's south wall (z = 4, x -8..8)
      // and the wall between the rooms (x = 0, z 4..12).
      if ((a.z - 4.0f) * (b.z - 4.0f) < 0.0f) {
        const float x = a.x + (b.x - a.x) * (4.0f - a.z) / (b.z - a.z);
        if (x > -8.0f && x < 8.0f) {
          EXPECT_TRUE(x > -5.0f && x < -3.0f) << "leaves the building at x " << x;
          ++door_crossings;
        }
      }
      if (a.x * b.x < 0.0f) {
        const float z = a.z + (b.z - a.z) * (0.0f - a.x) / (b.x - a.x);
        if (z > 4.0f && z < 12.0f) {
          EXPECT_TRUE(z > 6.0f && z < 10.0f) << "passes between the rooms at z " << z;
          ++inner_crossings;
        }
      }
    }
    EXPECT_EQ(door_crossings, 1);
    EXPECT_EQ(inner_crossings, exit.via_inner_doorway ? 1 : 0);
    // The east room has region flag bit 2: its graph points stay pinned.
    EXPECT_EQ(pinned, exit.via_inner_doorway);
    CNavPath::Release(&path);
  }
  // Straight out of the east room through its window: the walk stops at the
  // window cell, so no path is straight there.
  const Vector4 inside{4, 0, 8, 1}, outside{4, 0, -2, 1};
  CNavCell* hit = nullptr;
  EXPECT_TRUE(world->TestSegment(&inside, &outside, &hit, true, nullptr, nullptr, nullptr, false, nullptr,
                                 nullptr, CNavWorld::FindRegionAtPoint(world, &inside, nullptr, 2.0f)));
  ASSERT_NE(hit, nullptr);
  EXPECT_NE(hit->CellFlags() & nav_cell_flag::kWindow, 0);
  EXPECT_EQ(hit->Neighbour(), nullptr);

  CNavPath path;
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
