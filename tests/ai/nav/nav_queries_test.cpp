/*
 * Checks how the navigation world answers questions about places: which region holds a point,
 * which grid cell it falls in, which wall is nearest and which cells a box touches. Tests that
 * need a level call Load first, which compiles a text source into the shared world and by default
 * fills the grid; Region and Cell then look things up in that world, and Cell dereferences the
 * region it finds. The tests of cell geometry and corner breaks build loose cells with MakeCell
 * and load nothing. In a loaded region, cell i runs from corner i to the next corner, which is how
 * the expected cells follow from the source text.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

#include "ai/nav/nav_test_level.h"
#include "core/math/matrix_ops.h"
#include "core/math/oriented_box.h"
#include "script/npc/group_manager.h"

namespace {

// Builds a loose cell from A to B on the ground plane. Direction matters: for a cell running along
// +x the inside of the room is on the +z side, as in the counter-clockwise regions of the test
// levels. The height argument is the cell's own value and does not raise its ends, which stay at y
// = 0.
CNavCell MakeCell(float ax, float az, float bx, float bz, uint16_t flags = 0, float height = 0.0f) {
  CNavCell cell(0, nullptr, flags, height);
  cell.SetEnds(Vector3{ax, 0.0f, az}, Vector3{bx, 0.0f, bz});
  return cell;
}

// Makes a box from its centre, half sizes and yaw. Mat4FromYaw must come first, because the centre
// is then written into row 3 of the same matrix. The half sizes are along the box's own axes, so a
// yaw of a quarter turn swaps their effect on x and z.
OrientedBox Box(float x, float z, float hx, float hz, float yaw = 0.0f) {
  OrientedBox box{};
  Mat4FromYaw(&box.frame, yaw);
  box.frame.At(3, 0) = x;
  box.frame.At(3, 2) = z;
  box.frame.At(3, 3) = 1.0f;
  box.halfExtents = Vector3{hx, 1.0f, hz};
  return box;
}

class NavQueryTest : public NavLevelTest {};

TEST_F(NavQueryTest, ContainmentTakesHeightsBoundariesAndAttachedObstaclesIntoAccount) {
  Load(
      "region Floor\ncorner 0 0\ncorner 10 0\ncorner 10 10\ncorner 0 10\nend\n"
      "region Stairs flags 0x8\ncorner 20 0\ncorner 30 0\ncorner 30 10\ncorner 20 10\nend\n");
  const CNavRegion* floor = Region("Floor");
  // Both regions lie at height 0 and get the same tolerance of 2, yet they differ at y = 3: the
  // plain floor no longer answers, while the region with flag 0x8 still does. At 4.5 that one
  // gives up too.
  for (const auto& [y, tolerance, in_floor, in_stairs] :
       {std::tuple{1.5f, 2.0f, true, true}, {3.0f, 2.0f, false, true}, {4.5f, 2.0f, false, false}}) {
    const Vector4 a = P(5, y, 5), b = P(25, y, 5);
    EXPECT_EQ(CNavWorld::FindRegionAtPoint(World(), &a, nullptr, tolerance) == floor, in_floor) << y;
    EXPECT_EQ(CNavWorld::FindRegionAtPoint(World(), &b, nullptr, tolerance) == Region("Stairs"), in_stairs)
        << y;
  }
  // The boundary belongs to the region, so the exact corner is inside, while a point 0.001 past
  // the edge is not.
  const Vector4 corner = P(10, 0, 10), outside = P(10.001f, 0, 5);
  EXPECT_TRUE(floor->ContainsPoint(&corner, true, nullptr, 0, 2.0f));
  EXPECT_FALSE(floor->ContainsPoint(&outside, true, nullptr, 0, 2.0f));

  // An obstacle attached to the floor: points inside it are not the floor's
  // while it is enabled, unless it is the excluded region.
  NavSource source;
  std::string error;
  ASSERT_TRUE(ParseNavSource("outline box\ncorner -1 -1\ncorner 1 -1\ncorner 1 1\ncorner -1 1\nend\n", "t",
                             &source, &error));
  // The outline built next holds a bare pointer to these bytes, so the vector has to outlive it.
  const std::vector<uint8_t> edges = NavOutlineEdgeBytes(source.outlines[0]);
  const NavOutline outline{source.outlines[0].key, 4, edges.data()};
  // Row 3 carries the translation, so the 2 x 2 outline about the origin ends up covering 4 to 6
  // in x and z. The point at 5.5 is inside it and the one at x = 7 is clear of it.
  Matrix44 m = *Mat4Identity();
  m.At(3, 0) = 5;
  m.At(3, 2) = 5;
  CNavCellRegion* box = CNavWorld::CreateObstacleRegion(World(), &outline, &m, 0, 0.0f);
  Region("Floor")->AttachObstacle(box);
  const Vector4 in_box = P(5.5f, 0, 5.5f), beside = P(7, 0, 5);
  EXPECT_EQ(CNavWorld::FindRegionAtPoint(World(), &in_box, nullptr, 2.0f), nullptr);
  EXPECT_EQ(CNavWorld::FindRegionAtPoint(World(), &beside, nullptr, 2.0f), floor);
  // With the second argument false the attached obstacles are not consulted, so the same point
  // counts as floor although the box is enabled.
  EXPECT_TRUE(floor->ContainsPoint(&in_box, false, nullptr, 0, 2.0f));
  EXPECT_TRUE(floor->ContainsPoint(&in_box, true, box, 0, 2.0f));
  box->SetEnabled(false);
  EXPECT_EQ(CNavWorld::FindRegionAtPoint(World(), &in_box, nullptr, 2.0f), floor);
  box->SetEnabled(true);
  // The box is enabled again here, so it is flag 9 together with the world's bypass that lets the
  // floor answer, not a disabled obstacle.
  box->SetFlag9();
  CNavWorld::SetObstacleBypass(World());
  EXPECT_EQ(CNavWorld::FindRegionAtPoint(World(), &in_box, nullptr, 2.0f), floor);
  CNavWorld::ClearObstacleBypass(World());
}

TEST_F(NavQueryTest, GridCellsComeFromFiniteQuotientsAndAPointJustBelowTheLowEdgeIsInColumnZero) {
  Load(kTwoRooms, false);
  int row = -1, column = -1;
  // Before the grid is filled the quotients are 0/0.
  const Vector4 inside = P(5, 0, 5);
  EXPECT_FALSE(World()->GridCellOf(&inside, &row, &column));
  // Without a usable grid cell the lookup still finds the region, so callers may ask before
  // BuildLevelData has run.
  EXPECT_EQ(CNavWorld::FindRegionAtPoint(World(), &inside, nullptr, 2.0f), Region("West"));
  CNavWorld::BuildLevelData(World());  // extent x 40 (cells of 1.25), z 20 (0.625)
  ASSERT_TRUE(World()->GridCellOf(&inside, &row, &column));
  // The grid is centred on the origin, from -20 to 20 in x and -10 to 10 in z, with 32 cells each
  // way. For the point (5, 5) that gives (5 + 20) / 1.25 = 20 and (5 + 10) / 0.625 = 24.
  EXPECT_EQ(column, 20);
  EXPECT_EQ(row, 24);
  // The quotient is -0.5 / 1.25 = -0.4, which becomes column 0 when cut towards zero. At -21.3
  // below it is -1.04, which becomes -1 and is refused.
  const Vector4 just_below = P(-20.5f, 0, 5);
  ASSERT_TRUE(World()->GridCellOf(&just_below, &row, &column));
  EXPECT_EQ(column, 0);
  const float inf = std::numeric_limits<float>::infinity();
  // The point at x = 20 gives 40 / 1.25 = 32, one past the last column, so the high edge is
  // already off the grid. The huge, infinite and NaN coordinates must be turned down as well, not
  // converted to an index.
  for (const Vector4& off : {P(-21.3f, 0, 5), P(20.0f, 0, 5), P(5, 0, 1e30f), P(inf, 0, 5),
                             P(std::numeric_limits<float>::quiet_NaN(), 0, 5)})
    EXPECT_FALSE(World()->GridCellOf(&off, &row, &column)) << off.x << " " << off.z;
  // Off the grid the whole level list is scanned; nothing answers a point
  // outside every region.
  const Vector4 far = P(1e30f, 0, 1e30f);
  EXPECT_EQ(CNavWorld::FindRegionAtPoint(World(), &far, nullptr, 2.0f), nullptr);
}

TEST_F(NavQueryTest, TheNearestWallComesWithItsEndAndClass) {
  Load(kTwoRooms);
  Cell("West", 3)->SetCellFlags(nav_cell_flag::kWindow);
  const Vector4 point = P(1, 0, 3);
  float end_distance = 0, distance = 0;
  const Vector3* end_point = nullptr;
  // class_cell starts out pointing at a real cell so that the null expected later proves the query
  // wrote it.
  CNavCell *cell = nullptr, *class_cell = Cell("East", 0);
  int code = -1, end = -1;
  Vector4 nearest;
  ASSERT_TRUE(CNavWorld::FindNearestPoint(World(), nullptr, &point, &end_distance, &end_point, &class_cell,
                                          &distance, &cell, &code, &end, &nearest));
  EXPECT_EQ(cell, Cell("West", 3));
  EXPECT_EQ(distance, 1.0f);
  EXPECT_EQ(nearest.x, 0.0f);
  EXPECT_EQ(nearest.z, 3.0f);
  EXPECT_EQ(end, 1);  // (0, 0) is nearer than (0, 10)
  // The end is returned as a pointer to the point stored in the cell, not to a copy, so it is good
  // only as long as the cell is. Its distance is taken from (1, 3) to (0, 0): the root of 1 + 9.
  EXPECT_EQ(end_point, &Cell("West", 3)->B());
  EXPECT_EQ(end_distance, std::sqrt(10.0f));
  EXPECT_EQ(code, 3);  // a window within the wall-order distance
  EXPECT_EQ(class_cell, nullptr);
  // At the wall-order distance itself the class is 2.
  const Vector4 two_away = P(2, 0, 5);
  // Here the region is handed in instead of being looked up, and outputs the caller does not want
  // are passed as null.
  CNavWorld::FindNearestPoint(World(), Region("West"), &two_away, nullptr, nullptr, nullptr, &distance, &cell,
                              &code, nullptr, nullptr);
  EXPECT_EQ(distance, 2.0f);
  EXPECT_EQ(code, 2);
}

TEST_F(NavQueryTest, ARegionOfOpenPortalsOnlyHasNoWallButStillAnswers) {
  Load(kPinwheel);
  const Vector4 point = P(2, 0, 2);
  float end_distance = 0, distance = 0;
  // The outputs start with real values, so the checks below show that a search without a wall
  // overwrites them with null, 0 or 1e36. The call still returns true because a region was found;
  // callers have to test the cell or the distance to learn that there is no wall.
  const Vector3* end_point = &Cell("S", 0)->A();
  CNavCell* cell = Cell("S", 0);
  int code = -1, end = -1;
  Vector4 nearest;
  ASSERT_TRUE(CNavWorld::FindNearestPoint(World(), nullptr, &point, &end_distance, &end_point, nullptr,
                                          &distance, &cell, &code, &end, &nearest));
  EXPECT_EQ(cell, nullptr);
  EXPECT_EQ(distance, 1e36f);
  EXPECT_EQ(end_distance, 1e36f);
  EXPECT_EQ(end_point, nullptr);
  EXPECT_EQ(end, 0);
  EXPECT_EQ(nearest.x, 1e36f);
  EXPECT_EQ(code, 2);
  // No region at the point: false.
  const Vector4 outside = P(-5, 0, -5);
  EXPECT_FALSE(CNavWorld::FindNearestPoint(World(), nullptr, &outside, nullptr, nullptr, nullptr, nullptr,
                                           nullptr, nullptr, nullptr, nullptr));
}

TEST_F(NavQueryTest, CellGeometry) {
  const CNavCell wall = MakeCell(0, 0, 10, 0);
  // Equal distances to both ends give end B.
  const Vector4 middle = P(5, 0, 5);
  float distance = 0;
  const Vector3* end_point = nullptr;
  int end = -1;
  wall.NearestEndPoint(&middle, &distance, &end_point, &end);
  EXPECT_EQ(end, 1);
  EXPECT_EQ(end_point, &wall.B());

  // Collinear cells: straight inside the shared end; a right angle: d inside
  // both walls.
  const CNavCell next_in_line = MakeCell(10, 0, 20, 0);
  Vector4 corner;
  // The offset goes to the inside, which is +z for this wall: (10, 0) moves to (10, 0.5). At the
  // right angle below, the point has to be 0.5 from both walls, hence (9.5, 0.5).
  wall.CornerPoint(&next_in_line, false, 0.5f, &corner);
  EXPECT_EQ(corner.x, 10.0f);
  EXPECT_EQ(corner.z, 0.5f);
  const CNavCell up = MakeCell(10, 0, 10, 10);
  wall.CornerPoint(&up, true, 0.5f, &corner);
  EXPECT_NEAR(corner.x, 9.5f, 1e-5f);
  EXPECT_NEAR(corner.z, 0.5f, 1e-5f);
  // The flag chooses the side on which the angle is measured. The two answers add up to a full
  // turn: a quarter on one side, three quarters on the other.
  EXPECT_NEAR(wall.AngleBetween(&up, true), kPi / 2.0f, 1e-6f);
  EXPECT_NEAR(wall.AngleBetween(&up, false), 3.0f * kPi / 2.0f, 1e-5f);

  // Low walls: bit 6 with a height value below 9.9.
  EXPECT_TRUE(MakeCell(0, 0, 1, 0, 0x40, 0.5f).IsLowWall());
  EXPECT_TRUE(MakeCell(0, 0, 1, 0, 0x40, 5.0f).IsLowWall());
  EXPECT_FALSE(MakeCell(0, 0, 1, 0, 0x40, 9.9f).IsLowWall());
  EXPECT_FALSE(MakeCell(0, 0, 1, 0, 0x00, 5.0f).IsLowWall());

  // Align: a direction more than half a turn from the cell is turned onto it.
  Vector4 across = P(0, 0, 1);
  EXPECT_FALSE(wall.AlignDirection(&across));
  EXPECT_EQ(across.z, 1.0f);
  // A direction pointing out through the wall is replaced by one along it, here from B towards A,
  // and the result true reports the change. The inward direction above is left as it was.
  Vector4 other_way = P(0, 0, -1);
  EXPECT_TRUE(wall.AlignDirection(&other_way));
  EXPECT_EQ(other_way.x, -1.0f);
  EXPECT_EQ(other_way.z, 0.0f);
  // Both points are 5 from the wall, so only their position along it differs: 0 lies short of the
  // midpoint at 5, and 8 lies past it.
  const Vector4 before_middle = P(0, 0, 5), past_middle = P(8, 0, 5);
  EXPECT_TRUE(wall.IsAheadOf(&before_middle));
  EXPECT_FALSE(wall.IsAheadOf(&past_middle));

  // The cells no caller needs yet.
  Vector4 at;
  // The segment runs at y = 1 and the wall at y = 0, yet they cross, since height plays no part.
  // The parallel segment after it has no crossing point, but it is 1 away and so is near for 1.5
  // and not for 0.5.
  const Vector4 s = P(5, 1, -5), e = P(5, 1, 5);
  EXPECT_TRUE(wall.IntersectSegment(&s, &e, &at));
  EXPECT_EQ(at.z, 0.0f);
  const Vector4 along0 = P(1, 0, 1), along1 = P(9, 0, 1);
  EXPECT_FALSE(wall.IntersectSegment(&along0, &along1, &at));
  EXPECT_TRUE(wall.IsNearSegment(&along0, &along1, 1.5f));
  EXPECT_FALSE(wall.IsNearSegment(&along0, &along1, 0.5f));
  // The inward normal points towards the point, away from the middle.
  EXPECT_FALSE(wall.IsFacing(&middle));
  const Vector4 behind = P(5, 0, -5), beside = P(5, 0, 1);
  EXPECT_TRUE(wall.IsFacing(&behind));
  EXPECT_TRUE(wall.IsBesideInterior(&beside));
  EXPECT_FALSE(wall.IsBesideInterior(&middle));  // 5 from the wall
  // Only the step from an unmarked cell to one with 0x100 counts as entering; the reverse does
  // not.
  const CNavCell marked = MakeCell(0, 0, 1, 0, 0x100);
  EXPECT_TRUE(wall.EntersMark8(&marked));
  EXPECT_FALSE(marked.EntersMark8(&wall));
  EXPECT_TRUE(wall.IsBlocking(false));
  EXPECT_FALSE(MakeCell(0, 0, 1, 0, 0x101).IsBlocking(false));  // a passage bit without bit 2
  EXPECT_TRUE(MakeCell(0, 0, 1, 0, 0x101).IsBlocking(true));
}

TEST_F(NavQueryTest, CornerBreaks) {
  const CNavCell wall = MakeCell(0, 0, 10, 0);
  const CNavCell square = MakeCell(10, 0, 10, 10);
  const CNavCell in_line = MakeCell(10, 0, 20, 0);
  // This cell turns away from the inside by about 72 degrees, leaving an inner angle of about 252.
  // The square one turns inwards and leaves 90, which is no break.
  const CNavCell reflex = MakeCell(10, 0, 12, -6);
  EXPECT_FALSE(wall.IsCornerBreak(&square, true));
  EXPECT_TRUE(wall.IsCornerBreak(&reflex, true));
  EXPECT_FALSE(MakeCell(0, 0, 10, 0, 0x40, 0.9f).IsCornerBreak(&reflex, true));  // a low wall runs on
  EXPECT_FALSE(wall.IsCornerBreak(&in_line, true));
  const CNavCell low_next = MakeCell(10, 0, 20, 0, 0x40, 0.9f);
  EXPECT_TRUE(wall.IsCornerBreak(&low_next, true));  // in line, one low and one not
  const CNavCell marked_next = MakeCell(10, 0, 20, 0, 0x100);
  EXPECT_TRUE(wall.IsCornerBreak(&marked_next, true));
  // End marks: at A 0x400 (0x4000 keeps the wall going), at B 0x800.
  EXPECT_TRUE(MakeCell(0, 0, 10, 0, 0x400).IsCornerBreak(&in_line, true));
  // The flag also picks the mark that is read: 0x400 counts with true and 0x800 with false.
  EXPECT_FALSE(MakeCell(0, 0, 10, 0, 0x400).IsCornerBreak(&in_line, false));
  EXPECT_TRUE(MakeCell(0, 0, 10, 0, 0x800).IsCornerBreak(&in_line, false));
  // 0x440 is the end mark 0x400 plus the low-wall bit 0x40. With height 0.9 the wall is low and
  // the mark is ignored; 12 is not below 9.9, so the wall is not low and the mark breaks it.
  EXPECT_FALSE(MakeCell(0, 0, 10, 0, 0x440, 0.9f).IsCornerBreak(&square, true));
  EXPECT_TRUE(MakeCell(0, 0, 10, 0, 0x440, 12.0f).IsCornerBreak(&square, true));
  EXPECT_FALSE(MakeCell(0, 0, 10, 0, 0x4000).IsCornerBreak(&reflex, true));
  EXPECT_FALSE(MakeCell(0, 0, 10, 0, 0x100).IsCornerBreak(&reflex, true));
}

TEST_F(NavQueryTest, RegionWallQueries) {
  Load(kTwoRooms);
  CNavRegion* west = Region("West");
  const Vector4 near_portal = P(9, 0, 5);
  EXPECT_EQ(west->FindNearestCell(&near_portal, true, nullptr, nullptr, true), Cell("West", 1));
  // Without portals: walls 0 and 2 are 5 away; the wall list holds 2 first.
  EXPECT_EQ(west->FindNearestCell(&near_portal, false, nullptr, nullptr, true), Cell("West", 2));
  // The fourth argument leaves a cell out of the search, so the other wall of the tie at distance
  // 5 comes up.
  EXPECT_EQ(west->FindNearestCell(&near_portal, false, nullptr, Cell("West", 2), true), Cell("West", 0));
  EXPECT_EQ(west->FindNearestCell(&near_portal, true, nullptr, nullptr, false), Cell("West", 1));
  EXPECT_EQ(west->FindNearestEdge(&near_portal, true, west, nullptr, true), nullptr);
  EXPECT_EQ(Cell("West", 1)->HorizontalDistance(&near_portal, nullptr), 1.0f);

  const Vector4 in = P(5, 0, 5), left = P(-5, 0, 5), right = P(25, 0, 5), below = P(-5, 0, -5),
                above = P(-5, 0, 15);
  EXPECT_TRUE(west->TouchesSegment(&in, &left));
  // Both ends lie outside the room, so testing the end points alone would miss this crossing.
  EXPECT_TRUE(west->TouchesSegment(&left, &right));
  EXPECT_FALSE(west->TouchesSegment(&below, &above));
}

TEST_F(NavQueryTest, BoxQueries) {
  Load(kTwoRooms);  // grid cells of 1.25 x 0.625
  // A rectangle past the right edge lists columns up to 31 only.
  CList<NavGridBucket> buckets;
  // The box spans x 15 to 23 and z 4 to 6. Columns start at (15 + 20) / 1.25 = 28 and are cut off
  // at 31; rows run from 14 / 0.625 = 22.4 to 16 / 0.625 = 25.6, so 22 to 25. That makes 4 x 4 =
  // 16 buckets.
  const OrientedBox right = Box(19, 5, 4, 1);
  CNavWorld::CollectBucketsInBox(World(), &right, buckets);
  ASSERT_EQ(buckets.Count(), 16);
  EXPECT_EQ(buckets.Head()->value.column, 28);
  EXPECT_EQ(buckets.Head()->value.row, 22);
  EXPECT_EQ(buckets.Tail()->value.column, 31);
  EXPECT_EQ(buckets.Tail()->value.row, 25);
  // Turned by a quarter turn it covers the same cells as the rectangle
  // 2 x 8 about its centre.
  buckets.Clear();
  const OrientedBox turned = Box(0, 0, 4, 1, kPi / 2.0f);
  CNavWorld::CollectBucketsInBox(World(), &turned, buckets);
  int first_column = 99, last_column = -1, first_row = 99, last_row = -1;
  for (const NavGridBucket& b : buckets) {
    first_column = std::min<int>(first_column, b.column);
    last_column = std::max<int>(last_column, b.column);
    first_row = std::min<int>(first_row, b.row);
    last_row = std::max<int>(last_row, b.row);
  }
  // The turned box covers x -1 to 1 and z -4 to 4: columns 19 / 1.25 = 15.2 to 21 / 1.25 = 16.8,
  // rows 6 / 0.625 = 9.6 to 14 / 0.625 = 22.4.
  EXPECT_EQ(first_column, 15);
  EXPECT_EQ(last_column, 16);
  EXPECT_EQ(first_row, 9);
  EXPECT_EQ(last_row, 22);

  // The flood from the corner at (10, 0): the two walls that meet there, not
  // the portal between the rooms.
  CList<CNavCell*> walls;
  const OrientedBox corner = Box(10, 0, 1, 1);
  ASSERT_TRUE(World()->CollectWallsInBox(nullptr, &corner, walls));
  EXPECT_EQ(walls.Count(), 2);
  EXPECT_NE(walls.Find(Cell("West", 0)), nullptr);
  EXPECT_NE(walls.Find(Cell("East", 0)), nullptr);
  // A barred portal with the switch on, and a portal closed to the
  // requester's group, are collected too.
  Cell("West", 1)->SetCellFlags(nav_cell_flag::kBarrier | 0x1);
  NavQueryState query;
  CList<CNavCell*> barred;
  query.box = &corner;
  query.result = &barred;
  query.blockedCells = true;
  // Each flood in this test takes a new stamp, so that visits recorded by an earlier flood are not
  // taken for visits of this one.
  query.stamp = World()->NextVisitStamp();
  World()->FloodBox(query, Region("West"), true);
  EXPECT_NE(barred.Find(Cell("West", 1)), nullptr);
  CList<CNavCell*> not_barred;
  query.result = &not_barred;
  query.blockedCells = false;
  query.stamp = World()->NextVisitStamp();
  World()->FloodBox(query, Region("West"), true);
  EXPECT_EQ(not_barred.Find(Cell("West", 1)), nullptr);
  // The flags were set on West's side of the portal only. East's side is a cell of its own and
  // stays open.
  EXPECT_EQ(barred.Find(Cell("East", 3)), nullptr);
  int guard = 0;
  // No unit object exists here. The pointer serves as an identity to look up in the group and must
  // not be dereferenced.
  const CCore* unit = reinterpret_cast<const CCore*>(&guard);
  CGroupManager::Get().GetOrCreateGroup(CrcString(0, "Guards")).units = {unit};
  // The group is put on East's side, while the flood starts in West. With blockedCells off, West's
  // side does not count as a wall, so the flood goes through it and collects East's cell, which is
  // closed to this requester.
  Cell("East", 3)->SetGroupId(CrcString(0, "Guards"));
  CList<CNavCell*> closed;
  query.result = &closed;
  query.blockedCells = false;
  query.requester = unit;
  query.stamp = World()->NextVisitStamp();
  World()->FloodBox(query, Region("West"), true);
  EXPECT_EQ(closed.Find(Cell("West", 1)), nullptr);
  EXPECT_NE(closed.Find(Cell("East", 3)), nullptr);
  // Groups live in a singleton that this fixture's TearDown does not touch, so the test has to
  // empty it for those that follow.
  CGroupManager::Get().ClearLevel();

  // Over the grid buckets, without flooding through portals.
  CList<CNavCell*> in_buckets;
  EXPECT_TRUE(World()->CollectWallCellsInBox(&corner, in_buckets));
  EXPECT_NE(in_buckets.Find(Cell("West", 0)), nullptr);
  EXPECT_NE(in_buckets.Find(Cell("East", 0)), nullptr);

  // Cells near a point: within the radius plus 0.2.
  CList<CNavCell*> near;
  NavQueryState around;
  // The portal at x = 10 is 0.5 away, out of reach for the radius of 0.3 alone and found only with
  // the extra 0.2. East's cell on the same line is not listed.
  around.point = P(9.5f, 0, 5);
  around.radius = 0.3f;
  around.result = &near;
  World()->CollectCellsNearPoint(around, Region("West"));
  ASSERT_EQ(near.Count(), 1);
  EXPECT_EQ(near.Head()->value, Cell("West", 1));
}

}  // namespace
