// The flood over navigation regions on a small hand-made graph: which edges
// it passes, the strict radius test on the neighbour's edge points (heights
// ignored), a region already marked is not entered again, and the marks are
// the result.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "ai/nav/nav_cell.h"
#include "ai/nav/nav_region.h"
#include "hud/region_flood_fill.h"

namespace {

// A square region of side 2 about its centre (x, z) at height y; its four
// edges run round it, their start points at the corners.
struct SquareRegion {
  SquareRegion(uint16_t index, float x, float y, float z) : region(0, index, y) {
    const Vector3 corners[4] = {
        {x - 1.0f, y, z - 1.0f}, {x + 1.0f, y, z - 1.0f}, {x + 1.0f, y, z + 1.0f}, {x - 1.0f, y, z + 1.0f}};
    for (int i = 0; i < 4; ++i) {
      cells.push_back(std::make_unique<CNavCell>(static_cast<uint8_t>(i), &region, 0, 0.0f));
      cells.back()->SetEnds(corners[i], corners[(i + 1) % 4]);
      region.AddCell(cells.back().get());
    }
  }
  CNavRegion region;
  std::vector<std::unique_ptr<CNavCell>> cells;
};

// The start region at the origin and its neighbour (east of it by default),
// reached through the start's edge 1 with the given flag word.
struct TwoRegions {
  TwoRegions(uint16_t edge_flags, float east_x, float east_y, float east_z = 0.0f)
      : start(0, 0.0f, 0.0f, 0.0f), east(1, east_x, east_y, east_z) {
    start.cells[1]->SetNeighbour(&east.region);
    start.cells[1]->SetCellFlags(edge_flags);
  }
  SquareRegion start;
  SquareRegion east;
};

TEST(RegionFloodFillTest, OnlyEdgesWithAFlagOfTheMaskOrNoneAreCrossed) {
  struct Case {
    uint16_t flags;
    bool entered;
  };
  const Case cases[] = {
      {0x0000, true},  {0x0001, true},  {0x0002, false}, {0x0004, true},
      {0x0008, false}, {0x0010, true},  {0x0020, false}, {0x8006, true},
  };
  for (const Case& c : cases) {
    TwoRegions graph(c.flags, 2.0f, 0.0f);
    CRegionFloodFill fill;
    fill.Start(Vector3{0.0f, 0.0f, 0.0f}, 10.0f, &graph.start.region);
    EXPECT_TRUE(graph.start.region.HasReachMark());
    EXPECT_EQ(fill.Queued(), 1);
    EXPECT_EQ(fill.Run(), c.entered ? 2 : 1) << std::hex << c.flags;
    EXPECT_EQ(graph.east.region.HasReachMark(), c.entered) << std::hex << c.flags;
  }
}

TEST(RegionFloodFillTest, ANeighbourIsInRangeOnlyWhenOneOfItsEdgePointsLiesStrictlyInsideTheCircle) {
  // The neighbour about (4, 5) has its nearest corner at (3, 4), at a
  // distance of exactly 5 from the origin; its other corners lie further.
  struct Case {
    float x, y, z, radius;
    bool entered;
  };
  const Case cases[] = {
      {4.0f, 0.0f, 5.0f, 5.01f, true},   // the corner inside
      {4.0f, 0.0f, 5.0f, 5.0f, false},   // the corner on the circle: not in range
      {4.0f, 0.0f, 5.0f, 4.9f, false},   // every point outside
      {4.0f, 50.0f, 5.0f, 5.01f, true},  // heights are ignored
      {-4.0f, 0.0f, -5.0f, 5.01f, true}, // the same the other side, through the same edge
      {-4.0f, 0.0f, -5.0f, 5.0f, false},
  };
  for (const Case& c : cases) {
    TwoRegions graph(0, c.x, c.y, c.z);
    CRegionFloodFill fill;
    fill.Start(Vector3{0.0f, 0.0f, 0.0f}, c.radius, &graph.start.region);
    fill.Run();
    EXPECT_EQ(graph.east.region.HasReachMark(), c.entered) << c.x << " " << c.y << " " << c.z << " " << c.radius;
  }
}

TEST(RegionFloodFillTest, AChainIsMarkedOnceAndAMarkedRegionIsNotEnteredAgain) {
  // Three regions in a ring, each linked to the next both ways.
  SquareRegion a(0, 0.0f, 0.0f, 0.0f), b(1, 2.0f, 0.0f, 0.0f), c(2, 2.0f, 0.0f, 2.0f);
  a.cells[1]->SetNeighbour(&b.region);
  b.cells[3]->SetNeighbour(&a.region);
  b.cells[2]->SetNeighbour(&c.region);
  c.cells[0]->SetNeighbour(&b.region);
  c.cells[3]->SetNeighbour(&a.region);
  a.cells[2]->SetNeighbour(&c.region);
  CRegionFloodFill fill;
  fill.Start(Vector3{0.0f, 0.0f, 0.0f}, 100.0f, &a.region);
  // a, then b and c each expanded once: nobody is queued twice.
  EXPECT_EQ(fill.Run(), 3);
  EXPECT_EQ(fill.Dropped(), 0);
  for (const SquareRegion* r : {&a, &b, &c}) EXPECT_TRUE(r->region.HasReachMark()) << r->region.GetIndex();
  // Without a start region nothing is queued; the marks of regions outside
  // a navigation world stay as they are.
  fill.Start(Vector3{0.0f, 0.0f, 0.0f}, 100.0f, nullptr);
  EXPECT_EQ(fill.Queued(), 0);
  EXPECT_EQ(fill.Run(), 0);
}

}  // namespace
