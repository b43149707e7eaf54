#include <gtest/gtest.h>

#include <cstring>

#include "ai/nav/nav_test_level.h"

namespace {

class NavContourTest : public NavLevelTest {};

TEST_F(NavContourTest, SteppingRunsAlongTheWallsAndThroughOpenPortals) {
  Load("region Hut\ncorner 0 0\ncorner 4 0\ncorner 2 3\nend\n");
  CNavRegion* hut = Region("Hut");
  // All walls: forward from the last cell comes back to index 0, backward
  // from 0 to the last.
  EXPECT_EQ(CNavCell::StepEdge(World(), true, hut, Cell("Hut", 2)), Cell("Hut", 0));
  EXPECT_EQ(CNavCell::StepEdge(World(), false, hut, Cell("Hut", 0)), Cell("Hut", 2));

  Load(kTwoRooms);
  CNavRegion* reached = nullptr;
  // A wall, the open cell into East, then East's wall that follows it.
  EXPECT_EQ(CNavCell::StepEdge(World(), true, Region("West"), Cell("West", 0), &reached), Cell("East", 0));
  EXPECT_EQ(reached, Region("East"));
  EXPECT_EQ(CNavCell::StepEdge(World(), false, Region("West"), Cell("West", 2), &reached), Cell("East", 2));
}

TEST_F(NavContourTest, SteppingEndsAtAMissingTwinOrBackInTheStartingRegion) {
  NavSource source;
  std::string error;
  ASSERT_TRUE(ParseNavSource(kTwoRooms, "t", &source, &error));
  uint32_t bits;
  std::memcpy(&bits, &source.cells.regions[1].cells[3].ax, 4);
  ++bits;
  std::memcpy(&source.cells.regions[1].cells[3].ax, &bits, 4);
  ASSERT_EQ(LoadBytes(WriteCellFile(source.cells)), CNavWorld::kLoaded);
  EXPECT_EQ(CNavCell::StepEdge(World(), true, Region("West"), Cell("West", 0)), nullptr);

  // A room whose cells all lead out: round the corner of the next room the
  // contour comes back into it.
  Load(kPinwheel);

  EXPECT_EQ(CNavCell::StepEdge(World(), true, Region("S"), Cell("S", 0)), nullptr);
}

TEST_F(NavContourTest, AWideCorridorToTheCornerThatIsBlockedGivesTheStartingCell) {
  Load(kDoorway);
  CNavCell* start = Cell("A", 1);  // (10, 0) -> (10, 4), below the doorway
  // Without a point: through the doorway to B's wall below it.
  EXPECT_EQ(CNavCell::StepEdge(World(), true, Region("A"), start), Cell("B", 5));
  // From a point whose corridor to that corner runs into A's wall: the start.
  const Vector4 point = P(5, 0, 2);
  EXPECT_EQ(CNavCell::StepEdge(World(), true, Region("A"), start, nullptr, &point), start);
}

TEST_F(NavContourTest, PointClassesFollowTheTableInOrder) {
  Load(kTwoRooms);
  CNavRegion* west = Region("West");
  CNavCell* cell = Cell("West", 0);
  CNavCell* out = Cell("East", 1);
  EXPECT_EQ(CNavCell::ClassifyPoint(World(), true, west, nullptr, 0.5f, 5.0f, &out), 2);
  EXPECT_EQ(out, nullptr);
  struct Case {
    uint16_t flags;
    float distance, end_distance;
    int code;
  };
  const Case cases[] = {
      {0x1200, 0.5f, 5.0f, 6},                                                    // bit 12 before bit 9
      {0x0000, 0.5f, 5.0f, 2}, {0x0200, 0.5f, 5.0f, 2}, {0x0020, 2.0f, 5.0f, 2},  // at the wall-order
                                                                                  // distance
      {0x0020, 0.5f, 5.0f, 3}, {0x0100, 0.5f, 5.0f, 5}, {0x0002, 0.5f, 5.0f, 7}, {0x0040, 0.5f, 5.0f, 0},
      {0x2040, 0.5f, 5.0f, 1},  // bit 13: the next wall goes out
      {0x0020, 0.5f, 1.0f, 3},  // near an end where the wall runs on in line
      {0x0040, 0.5f, 1.0f, 1},  // near an end where a low wall meets a high one
  };
  for (const Case& c : cases) {
    cell->SetCellFlags(c.flags);
    out = nullptr;
    EXPECT_EQ(CNavCell::ClassifyPoint(World(), true, west, cell, c.distance, c.end_distance, &out), c.code)
        << std::hex << c.flags;
  }
  cell->SetCellFlags(0x2040);
  CNavCell::ClassifyPoint(World(), true, west, cell, 0.5f, 5.0f, &out);
  EXPECT_EQ(out, Cell("East", 0));

  // Near end A of the west wall with an end mark there: the contour breaks.
  CNavCell* side = Cell("West", 3);
  side->SetCellFlags(0x0400);
  EXPECT_EQ(CNavCell::ClassifyPoint(World(), true, west, side, 0.5f, 1.0f, &out), 1);
  EXPECT_EQ(out, Cell("West", 0));
}

TEST_F(NavContourTest, ReachingACellAlongTheContour) {
  Load(kTwoRooms);
  CNavCell* west_floor = Cell("West", 0);
  const Vector4 q = P(5, 0, 1);
  int direction = -1;
  // To itself: the direction in which the point lies from the start along it.
  const Vector4 ahead = P(6, 0, 1), behind = P(4, 0, 1);
  EXPECT_TRUE(
      World()->CanReachCell(&ahead, west_floor, &q, west_floor, 0.0f, false, false, &direction, false));
  EXPECT_EQ(direction, 1);
  EXPECT_TRUE(
      World()->CanReachCell(&behind, west_floor, &q, west_floor, 0.0f, false, false, &direction, false));
  EXPECT_EQ(direction, 0);
  EXPECT_FALSE(World()->CanReachCell(&q, nullptr, &q, west_floor, 100.0f, false, false, &direction, false));

  // Forward through the open cell is shorter than round the room backwards.
  CNavCell* east_floor = Cell("East", 0);
  EXPECT_TRUE(World()->CanReachCell(&q, west_floor, &q, east_floor, 100.0f, false, false, &direction, false));
  EXPECT_EQ(direction, 1);
  EXPECT_TRUE(World()->CanReachCell(&q, west_floor, &q, east_floor, 100.0f, false, false, nullptr, false));
  EXPECT_FALSE(World()->CanReachCell(&q, west_floor, &q, east_floor, 3.0f, false, false, &direction, false));
  // In line only: the floor runs on straight into East; round a corner it
  // stops.
  EXPECT_TRUE(World()->CanReachCell(&q, west_floor, &q, east_floor, 100.0f, false, false, &direction, true));
  EXPECT_FALSE(
      World()->CanReachCell(&q, west_floor, &q, Cell("West", 3), 100.0f, false, false, &direction, true));
  EXPECT_TRUE(
      World()->CanReachCell(&q, west_floor, &q, Cell("West", 3), 100.0f, false, false, &direction, false));
  EXPECT_EQ(direction, 0);
  // A window on the way stops the run unless allowed.
  Cell("West", 3)->SetCellFlags(nav_cell_flag::kWindow);
  EXPECT_TRUE(
      World()->CanReachCell(&q, west_floor, &q, Cell("West", 2), 100.0f, false, false, &direction, false));
  EXPECT_EQ(direction, 1);  // round through East
  EXPECT_TRUE(
      World()->CanReachCell(&q, west_floor, &q, Cell("West", 2), 100.0f, true, false, &direction, false));
  EXPECT_EQ(direction, 0);
}

}  // namespace
