// Path finding over levels built from navigation sources: straight paths,
// graph paths through a doorway, simplification, saved paths, obstacles that
// move, and avoidance zones.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "ai/ai_graph_pools.h"
#include "ai/nav/nav_path.h"
#include "core/math/matrix_ops.h"
#include "world/core.h"
#include "core/serial/bit_buffer.h"
#include "nav_test_level.h"

namespace {

// Fixture that owns one path, which each search through Find fills in place. The pools must exist
// before a test loads its level, since the graph's points come from them. TearDown goes the other
// way: the path first, then the level, the pools last.
class NavPathTest : public NavLevelTest {
 protected:
  void SetUp() override {
    NavLevelTest::SetUp();
    ASSERT_TRUE(CAIGraphPools::Get().CreateForLevel(0));
  }
  void TearDown() override {
    CNavPath::Release(&path_);
    NavLevelTest::TearDown();
    CAIGraphPools::Get().Release();
  }
  // Searches graph 0 with no requester or tag and leaves the outcome in path_, so a later call
  // replaces what an earlier one found. The ends are taken by value to give FindPath addresses
  // even for temporaries. The return value is 2 for a straight path, 1 for one through the graph
  // and 0 for none.
  uint32_t Find(Vector4 a, Vector4 b, bool straight = true, bool simplify = true) {
    return CNavWorld::FindPath(&CNavSearchParams::Get(), &a, &path_, nullptr, straight, true, nullptr, nullptr,
                               0.0f, 0, simplify, nullptr, nullptr, &b);
  }
  // Copies the positions out, so they stay valid after the next search; the flags of the points
  // are left behind.
  std::vector<Vector3> Points() {
    std::vector<Vector3> out;
    for (const CNavPathPoint& point : path_.points) out.push_back(point.position);
    return out;
  }
  // Appends to the point list only, at height 0. The path's start and end records stay as they
  // were, so a test that depends on them has to set them itself.
  static void Add(CNavPath& path, float x, float z, uint16_t flags = 0) {
    path.points.PushBack(CNavPathPoint{Vector3{x, 0.0f, z}, flags});
  }
  CNavPath path_;
};

TEST_F(NavPathTest, ResultsStraightThroughTheGraphAndNone) {
  Load(kDoorway);
  // 2: one room, a clear line; exactly start and end.
  EXPECT_EQ(Find(P(2, 0, 2), P(8, 0, 8)), 2u);
  ASSERT_EQ(Points().size(), 2u);
  EXPECT_EQ(Points()[0].x, 2.0f);
  EXPECT_EQ(Points()[1].z, 8.0f);
  // 1: the wall between the rooms; the path passes the doorway.
  EXPECT_EQ(Find(P(2, 0, 1), P(18, 0, 1)), 1u);
  const std::vector<Vector3> through = Points();
  // A path through the graph has the two ends and at least one point between them, here near the
  // doorway.
  ASSERT_GE(through.size(), 3u);
  EXPECT_EQ(through.front().x, 2.0f);
  EXPECT_EQ(through.back().x, 18.0f);
  bool at_door = false;
  for (const Vector3& p : through) at_door = at_door || (std::fabs(p.x - 10.0f) < 1.0f && p.z > 4 && p.z < 6);
  EXPECT_TRUE(at_door);
  // 0: no region at the start; the path is untouched.
  path_.start.position = Vector3{7, 7, 7};
  EXPECT_EQ(Find(P(50, 0, 50), P(18, 0, 1)), 0u);
  // The 7 was planted before the call: a search that had stored its start would have left 50 here.
  EXPECT_EQ(path_.start.position.x, 7.0f);
  // 0 for a graph the world does not have, ends written.
  Vector4 a = P(2, 0, 1), b = P(18, 0, 1);
  EXPECT_EQ(CNavWorld::FindPath(&CNavSearchParams::Get(), &a, &path_, nullptr, true, true, nullptr, nullptr, 0.0f,
                                7, true, nullptr, nullptr, &b),
            0u);
  // path_ still held the points of the doorway path, so an empty list shows that this failure
  // drops them, unlike the failure with no region at the start.
  EXPECT_TRUE(path_.points.IsEmpty());
  EXPECT_EQ(path_.end.position.x, 18.0f);
  // Points that are not numbers find nothing.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // One bad start and one bad end, since either alone must be enough to refuse the search.
  EXPECT_EQ(Find(P(nan, 0, 1), P(18, 0, 1)), 0u);
  EXPECT_EQ(Find(P(2, 0, 1), P(std::numeric_limits<float>::infinity(), 0, 1)), 0u);
}

TEST_F(NavPathTest, HeightsMoreThanTwoApartAreNeverStraight) {
  Load(kDoorway);
  // The start is at height 0, so the two ends differ by 2.5 and by exactly 2.0; the second still
  // passes, which makes the limit inclusive.
  const Vector4 a = P(2, 0, 2), high = P(8, 2.5f, 8), low = P(8, 2.0f, 8);
  CNavRegion* region = Region("A");
  EXPECT_FALSE(CNavWorld::TestStraightPath(&a, &high, nullptr, &CNavSearchParams::Get(), region, &a, nullptr));
  EXPECT_TRUE(CNavWorld::TestStraightPath(&a, &low, nullptr, &CNavSearchParams::Get(), region, &a, nullptr));
}

TEST_F(NavPathTest, SimplifyCutsClearCornersButNotPinnedOnesOrSharpOnesUnderMinDot) {
  Load(kTwoRooms);
  CNavPath in;
  Add(in, 2, 2);
  Add(in, 5, 8);
  Add(in, 8, 2);
  CNavPath out;
  // The direct line from (2, 2) to (8, 2) stays inside the west room, so the middle point at (5,
  // 8) is dropped and two remain.
  CNavWorld::SimplifyPath(&out, &in, &CNavSearchParams::Get(), true, nullptr);
  EXPECT_EQ(out.points.Count(), 2);
  CNavPath::Release(&out);
  // Pinned: it stays.
  in.points.Head()->next->value.flags = nav_path_flag::kPinned;
  // The input list is left intact by the first call and serves again; the pin on its middle point
  // is the one difference.
  CNavWorld::SimplifyPath(&out, &in, &CNavSearchParams::Get(), true, nullptr);
  EXPECT_EQ(out.points.Count(), 3);
  CNavPath::Release(&out);
  // Emptied because Add appends: the next three points would otherwise follow the old ones.
  CNavPath::Release(&in);
  // A wide corner (cosine -0.8, nearly straight on): cut without a limit,
  // kept under the limit -0.2.
  Add(in, 2, 5);
  // From this corner the legs run along (-3, -1) and (3, -1), so the dot product is -9 + 1 = -8
  // over a length product of 10, which gives the -0.8. A corner is kept when its cosine is below
  // the limit, and -0.8 is below -0.2.
  Add(in, 5, 6);
  Add(in, 8, 5);
  CNavWorld::SimplifyPath(&out, &in, &CNavSearchParams::Get(), true, nullptr);
  EXPECT_EQ(out.points.Count(), 2);
  CNavPath::Release(&out);
  // The limit is passed by address, so that null can mean there is none.
  const float min_dot = -0.2f;
  CNavWorld::SimplifyPath(&out, &in, &CNavSearchParams::Get(), true, &min_dot);
  EXPECT_EQ(out.points.Count(), 3);
  CNavPath::Release(&out);
  CNavPath::Release(&in);
}

TEST_F(NavPathTest, ASecondSearchOverwritesTheRecord) {
  Load(kTwoRooms);
  // Only the addresses matter: they tell which of the two searches the shared record describes.
  CCore first, second;
  Vector4 a = P(2, 0, 2), b = P(18, 0, 8);
  CNavWorld::FindPath(&CNavSearchParams::Get(), &a, &path_, &first, true, true, nullptr, nullptr, 0.0f, 0, true,
                      nullptr, nullptr, &b);
  const uint32_t tag = 7;
  // Differs from the first search in requester, in tag and in the sixth argument, whose false
  // clears kCrossKinds.
  CNavWorld::FindPath(&CNavSearchParams::Get(), &a, &path_, &second, true, false, nullptr, nullptr, 0.0f, 0, true,
                      &tag, nullptr, &b);
  EXPECT_EQ(CNavSearchParams::Get().requester, &second);
  EXPECT_EQ(CNavSearchParams::Get().tag, 7u);
  EXPECT_EQ(CNavSearchParams::Get().flags & nav_search_flag::kCrossKinds, 0u);
  // Reset puts the record back to its defaults. It also drops the pointer to a local object before
  // that object goes out of scope.
  CNavWorld::Reset(World());
  EXPECT_EQ(CNavSearchParams::Get().requester, nullptr);
  EXPECT_NE(CNavSearchParams::Get().flags & nav_search_flag::kCrossKinds, 0u);
}

TEST_F(NavPathTest, ATwoPointPathIsSavedIn544BitsAndReadsBack) {
  Load(kTwoRooms);
  ASSERT_EQ(Find(P(2, 0, 2), P(8, 0, 8)), 2u);
  path_.points.Tail()->value.flags = nav_path_flag::kPinned;
  // Gives one end a real cell and leaves the other without, so both forms go through the stream.
  path_.end.cell = Cell("West", 1);
  CBitBuffer stream(2048);
  // Passes 2 and 4 write, 3 and 5 read. The reading passes must run in the same order as the
  // writing ones, from the position where those began.
  ASSERT_TRUE(CNavPath::Serialize(&path_, stream, 2));
  const uint32_t values = stream.GetPosition();
  ASSERT_TRUE(CNavPath::Serialize(&path_, stream, 4));
  // Counts pass 4 alone, as the position after pass 2 is subtracted.
  EXPECT_EQ(stream.GetPosition() - values, 544u);
  stream.SetPosition(0);
  CNavPath copy;
  ASSERT_TRUE(CNavPath::Serialize(&copy, stream, 3));
  ASSERT_TRUE(CNavPath::Serialize(&copy, stream, 5));
  ASSERT_EQ(copy.points.Count(), 2);
  EXPECT_EQ(copy.points.Tail()->value.flags, nav_path_flag::kPinned);
  EXPECT_EQ(copy.points.Tail()->value.position.z, 8.0f);
  EXPECT_EQ(copy.end.cell, Cell("West", 1));
  EXPECT_EQ(copy.start.cell, nullptr);  // cell id 0 reads back as none
  EXPECT_EQ(copy.start.index, 0xFFFF);
  // A count the bits left cannot hold is refused and nothing changes.
  CBitBuffer damaged(64);
  // The stream holds nothing but the 16-bit count that the reading pass meets first.
  damaged.WriteBits(5000, 16);
  damaged.SetPosition(0);
  EXPECT_FALSE(CNavPath::Serialize(&copy, damaged, 3));
  // The two points read before are still there, so the count is checked before the old list is
  // given up.
  EXPECT_EQ(copy.points.Count(), 2);
  CNavPath::Release(&copy);
}

TEST_F(NavPathTest, AnObstacleAttachesWhereItLiesAndMovesWithItsPlace) {
  Load(kTwoRooms);
  std::vector<NavOutlineSource> outlines;
  NavOutlineSource box;
  box.key = 1;
  // A square of side 2 around the origin. Each edge starts where the one before it ends and the
  // last returns to (-1, -1), which makes the outline closed.
  for (const auto& e : std::vector<std::array<float, 4>>{{-1, -1, 1, -1}, {1, -1, 1, 1}, {1, 1, -1, 1}, {-1, 1, -1, -1}})
    box.edges.push_back(NavOutlineEdgeSource{e[0], e[1], e[2], e[3], 0.0f, 0, 0});
  const std::vector<uint8_t> edges = NavOutlineEdgeBytes(box);
  // The outline only points at the edge bytes, so the vector has to outlive its use.
  NavOutline outline{1, 4, edges.data()};
  Matrix44 at = *Mat4Identity();
  // Row 3 of the matrix holds the translation: the square is moved to cover 4 to 6 on both x and
  // z.
  at.At(3, 0) = 5.0f;
  at.At(3, 2) = 5.0f;
  CNavCellRegion* obstacle = CNavWorld::CreateObstacleRegion(World(), &outline, &at, 0x55, 0.0f);
  ASSERT_NE(obstacle, nullptr);
  CNavWorld::BuildLevelData(World());
  // Inside the west room only: it rejects points inside it, and its four
  // cells are walls of that room; its corners are nodes.
  ASSERT_EQ(obstacle->AttachedRegions().Count(), 1);
  EXPECT_EQ(obstacle->AttachedRegions().Head()->value, Region("West"));
  const Vector4 inside = P(5, 0, 5);
  EXPECT_EQ(CNavWorld::FindRegionAtPoint(World(), &inside, nullptr, 2.0f), nullptr);
  EXPECT_EQ(obstacle->GetOwnNodes().Count(), 4);
  // A path across it goes round.
  EXPECT_EQ(Find(P(2, 0, 5), P(8, 0, 5)), 1u);
  // Straddling the shared edge: attached to both rooms after the next update.
  at.At(3, 0) = 10.0f;
  // The square now covers x 9 to 11, across the edge the rooms share at x = 10.
  obstacle->Place(at);
  // Taken before Update, while the nodes of the old place still hold their points. Four corners
  // replace four, so a higher count afterwards would mean that the old points leaked.
  const uint32_t points_before = CAIGraphPools::Get().points.UsedCount();
  CNavWorld::Update(World());
  EXPECT_EQ(obstacle->AttachedRegions().Count(), 2);
  EXPECT_FALSE(obstacle->IsChanged());
  EXPECT_FALSE(Region("West")->IsChanged());
  // Its old corners' points went with their nodes.
  EXPECT_LE(CAIGraphPools::Get().points.UsedCount(), points_before);
  // Switched off: attached to nothing, no nodes.
  obstacle->SetEnabled(false);
  // Switching off takes effect here too: Update detaches the region and removes its nodes.
  CNavWorld::Update(World());
  EXPECT_EQ(obstacle->AttachedRegions().Count(), 0);
  EXPECT_EQ(obstacle->GetOwnNodes().Count(), 0);
  // The obstacle still lies across this line at x 9 to 11, so a straight result shows that it no
  // longer blocks.
  EXPECT_EQ(Find(P(2, 0, 5), P(18, 0, 5)), 2u);
}

TEST_F(NavPathTest, AnOpenOutlineSwitchesItsObstacleOff) {
  Load(kTwoRooms);
  NavOutlineSource open;
  // The third edge ends at (-1, 0.5) and not at the first corner (-1, -1), which leaves a gap of
  // 1.5.
  open.edges = {{-1, -1, 1, -1, 0, 0, 0}, {1, -1, 1, 1, 0, 0, 0}, {1, 1, -1, 0.5f, 0, 0, 0}};
  const std::vector<uint8_t> edges = NavOutlineEdgeBytes(open);
  NavOutline outline{2, 3, edges.data()};
  Matrix44 at = *Mat4Identity();
  at.At(3, 0) = 5.0f;
  at.At(3, 2) = 5.0f;
  CNavCellRegion* obstacle = CNavWorld::CreateObstacleRegion(World(), &outline, &at, 0x56, 0.0f);
  CNavWorld::BuildLevelData(World());
  // The region is still created and can be asked for its state; it is merely disabled and adds no
  // corners to the graph.
  EXPECT_FALSE(obstacle->IsEnabled());
  EXPECT_EQ(obstacle->GetOwnNodes().Count(), 0);
}

// Avoidance zones ----------------------------------------------------------------

class NavZoneTest : public NavPathTest {
 protected:
  // Loads the level for every zone test, after the base has created the pools.
  void SetUp() override {
    NavPathTest::SetUp();
    Load(kTwoRooms);
  }
  static CNavAvoidZone Sphere(float x, float z, float radius) {
    CNavAvoidZone zone;
    zone.position = Vector3{x, 0.0f, z};
    zone.radius = radius;
    return zone;
  }
};

TEST_F(NavZoneTest, ASphereOnTheWayBendsThePathRoundIt) {
  ASSERT_EQ(Find(P(2, 0, 5), P(18, 0, 5)), 2u);
  CList<CNavAvoidZone> zones;
  zones.PushBack(Sphere(10, 5, 1.5f));
  CNavWorld::AvoidZones(&CNavSearchParams::Get(), &path_, zones);
  ASSERT_EQ(path_.points.Count(), 3);
  const Vector3 detour = path_.points.Head()->next->value.position;
  // The detour lies beside the centre at the radius plus 0.01, so 1.5 gives 1.51. Either side is
  // accepted, hence the absolute value.
  EXPECT_NEAR(std::fabs(detour.z - 5.0f), 1.51f, 1e-4f);
  // The sidestep is at right angles to the route, which runs along x, so x stays that of the
  // centre.
  EXPECT_EQ(detour.x, 10.0f);
  // The flag is set on the zone in the caller's own list.
  EXPECT_NE(zones.Head()->value.flags & nav_zone_flag::kHandled, 0u);
  // The ends are reset; the first and last points keep the route's ends.
  EXPECT_EQ(path_.start.index, 0xFFFF);
  EXPECT_EQ(path_.points.Head()->value.position.x, 2.0f);
  EXPECT_EQ(path_.points.Tail()->value.position.x, 18.0f);
}

TEST_F(NavZoneTest, ZonesHoldingAnEndShortSegmentsAndPinnedEndsCauseNoDetour) {
  struct Case {
    const char* what;
    float start_x;
    float end_x;
    // Flags for the first point only; the last is added without any.
    uint16_t pin;
    CNavAvoidZone zone;
  };
  // In turn: the centre is 0.5 from the start with radius 1.5; the segment is only 0.2 long; the
  // first point is pinned; the centre is 4 from the line with radius 1.
  const Case cases[] = {
      {"zone holds the start", 2, 18, 0, Sphere(2.5f, 5, 1.5f)},
      {"short segment", 9.9f, 10.1f, 0, Sphere(10, 5, 1.5f)},
      {"pinned end", 2, 18, nav_path_flag::kPinned, Sphere(10, 5, 1.5f)},
      {"zone off the way", 2, 18, 0, Sphere(10, 9, 1.0f)},
  };
  for (const Case& c : cases) {
    CNavPath::Release(&path_);
    path_.start.position = Vector3{c.start_x, 0, 5};
    path_.end.position = Vector3{c.end_x, 0, 5};
    Add(path_, c.start_x, 5, c.pin);
    Add(path_, c.end_x, 5);
    // A fresh list for each case, so no kHandled flag carries over to the next one.
    CList<CNavAvoidZone> zones;
    zones.PushBack(c.zone);
    CNavWorld::AvoidZones(&CNavSearchParams::Get(), &path_, zones);
    EXPECT_EQ(path_.points.Count(), 2) << c.what;
  }
}

TEST_F(NavZoneTest, AZoneIsSavedWithItsFlagsAndItsLinkedZone) {
  CList<CNavAvoidZone> zones;
  zones.PushBack(Sphere(1, 2, 3));
  zones.PushBack(Sphere(4, 5, 6));
  // The link points into the list itself, so it is set only after both zones are in place.
  zones.Head()->value.linked = &zones.Tail()->value;
  zones.Tail()->value.flags = nav_zone_flag::kHandled;
  zones.Tail()->value.kind = CNavAvoidZone::kCapsule;
  CBitBuffer stream(4096);
  for (int pass = 2; pass <= 4; pass += 2) ASSERT_TRUE(CNavAvoidZone::SerializeList(zones, stream, pass));
  stream.SetPosition(0);
  CList<CNavAvoidZone> copy;
  for (int pass = 3; pass <= 5; pass += 2) ASSERT_TRUE(CNavAvoidZone::SerializeList(copy, stream, pass));
  ASSERT_EQ(copy.Count(), 2);
  // The link must lead to the second zone of the copy, not to the one in the saved list, so it
  // cannot travel as a plain address.
  EXPECT_EQ(copy.Head()->value.linked, &copy.Tail()->value);
  EXPECT_EQ(copy.Tail()->value.flags, nav_zone_flag::kHandled);
  EXPECT_EQ(copy.Tail()->value.kind, CNavAvoidZone::kCapsule);
  EXPECT_EQ(copy.Tail()->value.radius, 6.0f);
  EXPECT_EQ(copy.Tail()->value.linked, nullptr);
}

TEST_F(NavZoneTest, CapsuleContainmentRunsFromBehindItsNearEnd) {
  CNavAvoidZone capsule;
  capsule.kind = CNavAvoidZone::kCapsule;
  capsule.position = Vector3{5, 0, 5};
  capsule.direction = Vector3{4, 0, 0};
  capsule.radius = 1.0f;
  // The axis runs from (5, 5) to (9, 5) with radius 1. The first point is 0.8 behind the near end
  // and the second 0.5 past the far end, both within the radius; the third is 1.5 to the side and
  // outside.
  const Vector4 behind = P(4.2f, 0, 5), far_end = P(9.5f, 0, 5), beside = P(7, 0, 6.5f);
  EXPECT_TRUE(CNavAvoidZone::Contains(&capsule, &behind));
  EXPECT_TRUE(CNavAvoidZone::Contains(&capsule, &far_end));
  EXPECT_FALSE(CNavAvoidZone::Contains(&capsule, &beside));
  capsule.direction = Vector3{0, 0, 0};
  // With no direction the capsule holds nothing, not even this point 0.8 from its position; it
  // does not turn into a sphere.
  EXPECT_FALSE(CNavAvoidZone::Contains(&capsule, &behind));
}

}  // namespace
