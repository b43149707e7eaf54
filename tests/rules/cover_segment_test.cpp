// Cover segments: the builder's runs over the navigation walls, their owners,
// the queries that collect segments near a point and the segment geometry.
#include "rules/cover_segment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "ai/nav/nav_test_level.h"
#include "core/math/matrix_ops.h"
#include "rules_test_support.h"
#include "world/game_object.h"

namespace {

// A 4 x 4 room whose south wall is four cells of 1 m.
constexpr const char* kSquareRoom = R"(
region Room
  corner 0 0 flags 0x40 height 12
  corner 1 0 flags 0x40 height 12
  corner 2 0 flags 0x40 height 12
  corner 3 0 flags 0x40 height 12
  corner 4 0
  corner 4 4
  corner 0 4
end
)";

class CoverSegmentTest : public NavLevelTest {
 protected:
  void SetUp() override {
    NavLevelTest::SetUp();
    ResetCombatRules();
    LoadDefaultTuning();
  }
  void TearDown() override {
    ResetCombatRules();
    NavLevelTest::TearDown();
  }
  static CSideRelations& Rules() { return CSideRelations::Get(); }
  // The segments in building order.
  static std::vector<CCoverSegment*> Segments() {
    std::vector<CCoverSegment*> all;
    for (CCoverSegment* segment : Rules().cover_segments) all.insert(all.begin(), segment);
    return all;
  }
  static void ExpectEnds(const CCoverSegment* segment, float x1, float z1, float x2, float z2) {
    EXPECT_NEAR(segment->start.x, x1, 1e-5f);
    EXPECT_NEAR(segment->start.z, z1, 1e-5f);
    EXPECT_NEAR(segment->end.x, x2, 1e-5f);
    EXPECT_NEAR(segment->end.z, z2, 1e-5f);
  }
  // A room whose south wall runs two cells of 1 m east, then turns left by
  // `first` degrees for a cell of 1 m, then by `second` more for another.
  static std::string BentRoom(float first, float second) {
    const float a1 = first * 0.017453292f, a2 = (first + second) * 0.017453292f;
    const float x3 = 2.0f + std::cos(a1), z3 = std::sin(a1);
    const float x4 = x3 + std::cos(a2), z4 = z3 + std::sin(a2);
    char text[512];
    std::snprintf(text, sizeof text,
                  "region Bent\ncorner 0 0\ncorner 1 0\ncorner 2 0\ncorner %.7f %.7f\ncorner %.7f %.7f\n"
                  "corner %.7f 10\ncorner 0 10\nend\n",
                  x3, z3, x4, z4, x4);
    return text;
  }
  // An obstacle from a square outline of side 2 about its origin, placed at
  // the point.
  CNavCellRegion* Crate(float x, float z) {
    NavSource source;
    std::string error;
    EXPECT_TRUE(ParseNavSource("outline crate\ncorner -1 -1\ncorner 1 -1\ncorner 1 1\ncorner -1 1\nend\n",
                               "t", &source, &error))
        << error;
    crate_edges_ = NavOutlineEdgeBytes(source.outlines[0]);
    const NavOutline outline{source.outlines[0].key, 4, crate_edges_.data()};
    Matrix44 m = *Mat4Identity();
    m.At(3, 0) = x;
    m.At(3, 2) = z;
    return CNavWorld::CreateObstacleRegion(World(), &outline, &m, 7, 0.0f);
  }
  std::vector<uint8_t> crate_edges_;
};

TEST_F(CoverSegmentTest, FourCollinearCellsOfOneMetreMakeOneSegmentOf3Point6AndLinkToIt) {
  Load(kSquareRoom);
  EXPECT_EQ(BuildCoverSegments(Rules()), 4);
  const std::vector<CCoverSegment*> segments = Segments();
  ASSERT_EQ(segments.size(), 4u);
  ExpectEnds(segments[0], 0.2f, 0.0f, 3.8f, 0.0f);
  EXPECT_EQ(segments[0]->edges.Count(), 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Cell("Room", i)->CoverSegment(), segments[0]) << i;
  // The corners of the room end the runs: one segment per side.
  ExpectEnds(segments[1], 4.0f, 0.2f, 4.0f, 3.8f);
  ExpectEnds(segments[2], 3.8f, 4.0f, 0.2f, 4.0f);
  ExpectEnds(segments[3], 0.0f, 3.8f, 0.0f, 0.2f);
  for (const CCoverSegment* segment : segments) EXPECT_EQ(segment->owner, 0u);
  // A second build makes nothing: every cell is taken.
  EXPECT_EQ(BuildCoverSegments(Rules()), 0);
}

TEST_F(CoverSegmentTest, ARunEndsWhereItHasTurnedMoreThan18DegreesFromItsFirstCell) {
  Load(BentRoom(20.0f, 0.0f));
  BuildCoverSegments(Rules());
  ExpectEnds(Segments()[0], 0.2f, 0.0f, 1.8f, 0.0f);
  EXPECT_EQ(Segments()[0]->edges.Count(), 2);
  CNavWorld::Reset(World());
  ResetCombatRules();
  LoadDefaultTuning();

  // 15 degrees go on; another 15 (30 from the first cell) end the run.
  Load(BentRoom(15.0f, 15.0f));
  BuildCoverSegments(Rules());
  const CCoverSegment* first = Segments()[0];
  EXPECT_EQ(first->edges.Count(), 3);
  const float end_x = 2.0f + std::cos(15.0f * 0.017453292f), end_z = std::sin(15.0f * 0.017453292f);
  const float length = std::sqrt(end_x * end_x + end_z * end_z);
  ExpectEnds(first, 0.2f * end_x / length, 0.2f * end_z / length, end_x - 0.2f * end_x / length,
             end_z - 0.2f * end_z / length);
}

TEST_F(CoverSegmentTest, RunsShorterThan1Point5MakeNoSegmentAndLeaveTheirCellsFree) {
  Load("region Narrow\ncorner 0 0\ncorner 1.4 0\ncorner 1.4 10\ncorner 0 10\nend\n");
  EXPECT_EQ(BuildCoverSegments(Rules()), 2);
  EXPECT_EQ(Cell("Narrow", 0)->CoverSegment(), nullptr);
  EXPECT_NE(Cell("Narrow", 1)->CoverSegment(), nullptr);
  EXPECT_EQ(Cell("Narrow", 2)->CoverSegment(), nullptr);
}

TEST_F(CoverSegmentTest, OpenCellsBarriersAndCellsOutsideTheCellMapStartNoRun) {
  Load(kTwoRooms);
  // West's east cell is an open portal: the walls on either side of it are
  // separate runs, and the portal itself belongs to none.
  BuildCoverSegments(Rules());
  EXPECT_EQ(Cell("West", 1)->CoverSegment(), nullptr);
  EXPECT_NE(Cell("West", 0)->CoverSegment(), nullptr);
  CNavWorld::Reset(World());
  ResetCombatRules();
  LoadDefaultTuning();
  Load("region Box\ncorner 0 0 flags 0x8\ncorner 5 0 flags 0x200\ncorner 5 5\ncorner 0 5\nend\n");
  EXPECT_EQ(BuildRegionCoverSegments(Region("Box"), Rules()), 2);
  EXPECT_EQ(Cell("Box", 0)->CoverSegment(), nullptr);
  EXPECT_EQ(Cell("Box", 1)->CoverSegment(), nullptr);
}

TEST_F(CoverSegmentTest, AnObstacleOfADestructibleObjectOwnsItsSegments) {
  Load(kSquareRoom);
  CGameObject object;
  object.hit_points = 100;
  CNavCellRegion* crate = Crate(10, 10);
  crate->SetOwner(CSerializable::GetId(&object));
  EXPECT_EQ(BuildRegionCoverSegments(crate, Rules()), 4);
  for (CCoverSegment* segment : Rules().cover_segments)
    EXPECT_EQ(segment->owner, CSerializable::GetId(&object));
  // The segments face away from the crate.
  const CCoverSegment* segment = Rules().cover_segments.Head()->value;
  const Vector4 a = segment->Start(), b = segment->End();
  Vector4 left;
  SegmentLeftNormal(&a, &b, &left);
  const Vector4 middle{(a.x + b.x) * 0.5f + left.x, 0, (a.z + b.z) * 0.5f + left.z, 1};
  EXPECT_GT((middle.x - 10) * (middle.x - 10) + (middle.z - 10) * (middle.z - 10), 1.9f);

  // An object that cannot be damaged owns nothing; a plain region never has
  // an owner; a disabled obstacle gives no cover.
  ResetCombatRules();
  LoadDefaultTuning();
  for (int i = 0; i < 4; ++i) crate->GetCell(i)->SetCoverSegment(nullptr);
  object.hit_points = -1;
  EXPECT_EQ(BuildRegionCoverSegments(crate, Rules()), 4);
  for (CCoverSegment* s : Rules().cover_segments) EXPECT_EQ(s->owner, 0u);
  ResetCombatRules();
  LoadDefaultTuning();
  for (int i = 0; i < 4; ++i) crate->GetCell(i)->SetCoverSegment(nullptr);
  crate->SetEnabled(false);
  EXPECT_EQ(BuildRegionCoverSegments(crate, Rules()), 0);
}

TEST_F(CoverSegmentTest, APointIsInFrontOfASegmentWithinReachAndSquareToItOrNearAnEnd) {
  const Vector4 a{0, 0, 0, 1}, b{4, 0, 0, 1};  // front: +z
  struct Case {
    Vector4 point;
    float radius;
    bool expected;
  };
  const Case cases[] = {
      {{2, 0, 0.5f, 1}, 0.0f, true},      {{2, 0, 1.2f, 1}, 0.0f, false},    {{2, 0, -0.5f, 1}, 0.0f, false},
      {{4.3f, 0, 0, 1}, 0.3f, false},     {{4.3f, 0, 0, 1}, 0.31f, true},    {{2, 0, 1.2f, 1}, 0.3f, true},
      {{-0.2f, 0, 0.2f, 1}, 0.0f, false}, {{-0.2f, 0, 0.2f, 1}, 0.5f, true},
  };
  for (const Case& c : cases) {
    float distance = -1.0f;
    EXPECT_EQ(IsPointInFrontOfSegment(&a, &b, &c.point, &distance, c.radius), c.expected)
        << c.point.x << ", " << c.point.z << " r " << c.radius;
    if (c.expected) {
      EXPECT_GE(distance, 0.0f);
    }
  }
  float distance = 0.0f;
  const Vector4 front{2, 1, 0.5f, 1};
  ASSERT_TRUE(IsPointInFrontOfSegment(&a, &b, &front, &distance, 1.0f));
  EXPECT_FLOAT_EQ(distance, std::sqrt(1.25f));
  const Vector4 right{2, 0, -0.5f, 1};
  EXPECT_TRUE(IsPointRightOfSegment(&a, &b, &right));
  EXPECT_FALSE(IsPointRightOfSegment(&a, &b, &front));
  Vector4 left;
  SegmentLeftNormal(&a, &b, &left);
  EXPECT_EQ(left.x, -0.0f);
  EXPECT_EQ(left.z, 1.0f);
}

TEST_F(CoverSegmentTest, TheNearestCellOfASegmentTakesTheEarlierOneOnATie) {
  Load(kSquareRoom);
  CCoverSegment segment(Vector3{0, 0, 0}, Vector3{2, 0, 0}, 0);
  segment.edges.PushBack(Cell("Room", 0));
  segment.edges.PushBack(Cell("Room", 1));
  const Vector4 between{1, 0, 1, 1}, near_second{1.5f, 0, 1, 1};
  EXPECT_EQ(segment.FindNearestEdge(&between), Cell("Room", 0));
  EXPECT_EQ(segment.FindNearestEdge(&near_second), Cell("Room", 1));
  CCoverSegment empty(Vector3{0, 0, 0}, Vector3{2, 0, 0}, 0);
  EXPECT_EQ(empty.FindNearestEdge(&between), nullptr);
}

TEST_F(CoverSegmentTest, CollectingTakesTheSegmentsOfTheNearestWallsRegionThatThePointStandsInFrontOf) {
  Load(kSquareRoom);
  BuildCoverSegments(Rules());
  const std::vector<CCoverSegment*> segments = Segments();
  CList<CCoverSegment*> found;
  const Vector4 in_front{2, 0, 0.6f, 1};
  CollectCoverSegments(&found, Rules(), &in_front, 0.0f, false);
  ASSERT_EQ(found.Count(), 1);
  EXPECT_EQ(found.Head()->value, segments[0]);
  // Stored: the same question is answered by the cache.
  CCoverQueryCache& cache = CCoverQueryCache::Get();
  const uint32_t hits = cache.segment_list_hits;
  CList<CCoverSegment*> again;
  CollectCoverSegments(&again, Rules(), &in_front, 0.0f, false);
  EXPECT_EQ(cache.segment_list_hits, hits + 1);
  ASSERT_EQ(again.Count(), 1);
  EXPECT_EQ(again.Head()->value, segments[0]);

  // In the corner: a radius reaches the ends of the tall south wall only.
  CList<CCoverSegment*> corner;
  const Vector4 near_corner{0.05f, 0, 0.1f, 1};
  CollectCoverSegments(&corner, Rules(), &near_corner, 0.5f, true);
  EXPECT_NE(corner.Find(segments[0]), nullptr);
  EXPECT_EQ(corner.Find(segments[3]), nullptr);
  CList<CCoverSegment*> without_radius;
  CollectCoverSegments(&without_radius, Rules(), &near_corner, 0.0f, true);
  EXPECT_EQ(without_radius.Count(), 0);
  // Far from every wall: nothing, and that answer is stored too.
  CList<CCoverSegment*> none;
  const Vector4 middle{2, 0, 2, 1};
  CollectCoverSegments(&none, Rules(), &middle, 0.0f, false);
  EXPECT_EQ(none.Count(), 0);
  EXPECT_TRUE(cache.FindSegmentList(none, &middle, 0.0f, true));

  CNavCell* edge = nullptr;
  EXPECT_EQ(FindCoverSegmentAtPoint(&in_front, 0.0f, &edge), segments[0]);
  EXPECT_EQ(edge, Cell("Room", 2));
  EXPECT_EQ(FindCoverSegmentAtPoint(&middle, 0.0f, &edge), nullptr);
  EXPECT_EQ(edge, nullptr);
}

}  // namespace
