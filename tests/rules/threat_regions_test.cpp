// A cover segment's cells as threats to a line of fire: the cell nearest a
// point, and whether a line passes through the opening of the cell nearest
// its start.
#include "rules/threat_regions.h"

#include <gtest/gtest.h>

#include "ai/nav/nav_cell.h"
#include "ai/nav/nav_flags.h"
#include "rules/cover_segment.h"

namespace {

Vector4 P(float x, float z) { return Vector4{x, 0.0f, z, 1.0f}; }

// A wall along z = 0 of two cells: west from x 0 to 2, east from 2 to 4.
class ThreatRegionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    west_.SetEnds(Vector3{0, 0, 0}, Vector3{2, 0, 0});
    east_.SetEnds(Vector3{2, 0, 0}, Vector3{4, 0, 0});
    wall_.edges.PushBack(&west_);
    wall_.edges.PushBack(&east_);
  }
  void TearDown() override { wall_.edges.Clear(); }
  CNavCell west_{0, nullptr, nav_cell_flag::kLowWall, 0.9f};
  CNavCell east_{1, nullptr, nav_cell_flag::kLowWall, 0.9f};
  CCoverSegment wall_{Vector3{0, 0, 0}, Vector3{4, 0, 0}, 0};
};

TEST_F(ThreatRegionsTest, TheNearestCellIsTheOneWhoseEdgeLiesNearestAcrossTheGround) {
  const Vector4 west = P(0.5f, 1.0f);
  const Vector4 east = P(3.5f, 1.0f);
  const Vector4 above_east = Vector4{3.0f, 50.0f, -0.5f, 1.0f};
  EXPECT_EQ(FindNearestThreatRegion(&wall_, &west), &west_);
  EXPECT_EQ(FindNearestThreatRegion(&wall_, &east), &east_);
  EXPECT_EQ(FindNearestThreatRegion(&wall_, &above_east), &east_);
  // No threat, or one without cells: nothing.
  EXPECT_EQ(FindNearestThreatRegion(nullptr, &west), nullptr);
  CCoverSegment bare(Vector3{0, 0, 0}, Vector3{4, 0, 0}, 0);
  EXPECT_EQ(FindNearestThreatRegion(&bare, &west), nullptr);
}

TEST_F(ThreatRegionsTest, TheLinePassesTheOpeningOnlyThroughTheCellNearestItsStart) {
  struct Case {
    Vector4 from;
    Vector4 to;
    bool through;
  };
  const Case cases[] = {
      {P(1, 1), P(1, -5), true},         // straight through the west cell
      {P(1, 1), P(0.5f, -30), true},     // slanting, still through it
      {P(1, -1), P(1, 5), true},         // from the other side
      {P(3, 1), P(3.5f, -2), true},      // the east cell, nearest its start
      {P(1, 1), P(9, -1), false},        // crosses the line of the wall past its end
      {P(1, 0.5f), P(5, -0.5f), false},  // crosses the east cell, not the nearest one
      {P(1, 1), P(1, 0.2f), false},      // stops short of the wall
      {P(1, 1), P(3, 1), false},         // runs along it
      {P(0.5f, 0), P(1.5f, 0), false},   // lies on the edge
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TestThreatWindowLine(&wall_, &c.from, &c.to), c.through)
        << c.from.x << "," << c.from.z << " -> " << c.to.x << "," << c.to.z;
  }
  const Vector4 from = P(1, 1);
  const Vector4 to = P(1, -5);
  EXPECT_FALSE(TestThreatWindowLine(nullptr, &from, &to));
  CCoverSegment bare(Vector3{0, 0, 0}, Vector3{4, 0, 0}, 0);
  EXPECT_FALSE(TestThreatWindowLine(&bare, &from, &to));
}

}  // namespace
