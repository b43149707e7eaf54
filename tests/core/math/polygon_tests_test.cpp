/*
 * Tests segment, sphere and duplicate checks on convex polygons given as indices into a strided
 * vertex array. The fixture owns one growing vertex array; its first six entries form a square and
 * a sliver, and tests append further corners as they need them. Raw index arrays go straight to
 * the hit functions, while Record packs indices into an IndexedPolygon for the comparison
 * functions. Those records point into the shared array, so it must not reallocate while they are
 * in use.
 */
#include "core/math/polygon_tests.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

Vector4 PolygonTestsV(float x, float y, float z) { return Vector4{x, y, z, 1.0f}; }

// Leaves w uncompared, so expected vectors can be built with PolygonTestsV whatever w the function
// writes.
void ExpectVec(const Vector4& v, const Vector4& e, float tol = 1e-5f) {
  EXPECT_NEAR(v.x, e.x, tol);
  EXPECT_NEAR(v.y, e.y, tol);
  EXPECT_NEAR(v.z, e.z, tol);
}

// Vertices with an extra float each (a 16-byte stride), so the stride is
// really used.
struct PolygonTestsVertex {
  float p[3];
  float pad;
};

class PolygonTests : public ::testing::Test {
 protected:
  void SetUp() override {
    // Six vertices are added here, so a test can add up to 250 more before the array moves and
    // records already made are left with a dangling base pointer.
    vertices_.reserve(256);  // records keep the base pointer: no reallocation
    // A 2x2 square in the ground plane, facing up: n = (V1-V0)x(V2-V0) = (0, 4, 0).
    Add(0, 0, 0);
    Add(0, 0, 2);
    Add(2, 0, 2);
    Add(2, 0, 0);
    // A sliver triangle whose first corner is about 2.9 degrees.
    Add(0, 0, 10);
    Add(0.5f, 0, 10);
  }
  uint32_t Add(float x, float y, float z) {
    // The -99 in the padding would show up as a wild coordinate if a function stepped through the
    // array with the wrong stride.
    vertices_.push_back(PolygonTestsVertex{{x, y, z}, -99.0f});
    return static_cast<uint32_t>(vertices_.size() - 1);
  }
  // Copies the indices but only points at the vertices. The loop has no bounds check, so idx may
  // hold at most the 64 entries a record has room for.
  IndexedPolygon Record(const std::vector<uint32_t>& idx) const {
    IndexedPolygon p{};
    for (size_t i = 0; i < idx.size(); ++i) p.indices[i] = idx[i];
    p.SetCount(static_cast<int32_t>(idx.size()));
    p.vertexBase = vertices_.data();
    p.stride = sizeof(PolygonTestsVertex);
    return p;
  }
  bool Hit(const Vector4& o, const Vector4& e, const uint32_t* idx, int count, float* t, Vector4* n) const {
    return SegmentHitsPolygon(&o, &e, idx, count, vertices_.data(), sizeof(PolygonTestsVertex), t, n);
  }

  std::vector<PolygonTestsVertex> vertices_;
  const uint32_t square_[4] = {0, 1, 2, 3};
};

TEST_F(PolygonTests, SegmentHitsPolygon) {
  struct Case {
    const char* what;
    Vector4 o, e;
    bool hit;
    float t;
  };
  // Here t is the fraction of the way from o to e: falling from y = 3 to y = -1 crosses the plane
  // after 3 of 4 units, so 0.75. Both ends count, giving 0 and 1, but only a segment running
  // against the normal hits; the same path from below is refused.
  const Case cases[] = {
      {"first triangle", PolygonTestsV(0.5f, 1, 1.5f), PolygonTestsV(0.5f, -1, 1.5f), true, 0.5f},
      {"second triangle", PolygonTestsV(1.5f, 1, 0.5f), PolygonTestsV(1.5f, -1, 0.5f), true, 0.5f},
      {"measured from the origin", PolygonTestsV(0.5f, 3, 0.5f), PolygonTestsV(0.5f, -1, 0.5f), true, 0.75f},
      {"ends on the plane", PolygonTestsV(1, 2, 1), PolygonTestsV(1, 0, 1), true, 1.0f},
      {"starts on the plane", PolygonTestsV(1, 0, 1), PolygonTestsV(1, -2, 1), true, 0.0f},
      {"from the back", PolygonTestsV(0.5f, -1, 1.5f), PolygonTestsV(0.5f, 1, 1.5f), false, 0},
      {"stops short", PolygonTestsV(0.5f, 2, 1.5f), PolygonTestsV(0.5f, 1, 1.5f), false, 0},
      {"starts behind", PolygonTestsV(0.5f, -1, 1.5f), PolygonTestsV(0.5f, -2, 1.5f), false, 0},
      {"beside", PolygonTestsV(3, 1, 1), PolygonTestsV(3, -1, 1), false, 0},
      {"parallel", PolygonTestsV(-1, 0, 1), PolygonTestsV(3, 0, 1), false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Sentinel values: a miss must leave t and the normal as the caller set them.
    float t = -7;
    Vector4 n{9, 9, 9, 9};
    EXPECT_EQ(Hit(c.o, c.e, square_, 4, &t, &n), c.hit);
    if (c.hit) {
      EXPECT_NEAR(t, c.t, 1e-6f);
      ExpectVec(n, PolygonTestsV(0, 4, 0), 0.0f);  // the first triangle's normal, unnormalised
    } else {
      EXPECT_EQ(t, -7.0f);
      EXPECT_EQ(n.x, 9.0f);
    }
  }
}

TEST_F(PolygonTests, LaterTrianglesOfAFanAndDegenerateCorners) {
  // A pentagon: V0 (0,0,0), (0,0,2), (2,0,3), (4,0,2), (4,0,0). A point near
  // (3.5, 0, 0.5) lies only in the last triangle V0, V3, V4.
  const uint32_t a = Add(2, 0, 3), b = Add(4, 0, 2), c = Add(4, 0, 0);
  const uint32_t pentagon[5] = {0, 1, a, b, c};
  float t = 0;
  Vector4 n{};
  // The same index array is used twice. With a count of 4 the fan ends at V0, V2, V3, so the point
  // that only V0, V3, V4 covers is missed.
  EXPECT_TRUE(Hit(PolygonTestsV(3.5f, 1, 0.5f), PolygonTestsV(3.5f, -1, 0.5f), pentagon, 5, &t, &n));
  EXPECT_FALSE(Hit(PolygonTestsV(3.5f, 1, 0.5f), PolygonTestsV(3.5f, -1, 0.5f), pentagon, 4, &t, &n));

  // The sliver's first corner is sharper than about 5.7 degrees: refused even
  // though the segment passes through it.
  const uint32_t sliver[3] = {0, 4, 5};
  EXPECT_FALSE(Hit(PolygonTestsV(0.2f, 1, 9.5f), PolygonTestsV(0.2f, -1, 9.5f), sliver, 3, &t, &n));
  // Fewer than three vertices, or coincident first vertices, never hit.
  const uint32_t two[2] = {0, 1};
  EXPECT_FALSE(Hit(PolygonTestsV(0.5f, 1, 1.5f), PolygonTestsV(0.5f, -1, 1.5f), two, 2, &t, &n));
  // The segment does pass through V0, V2, V3, but the first triangle has a zero-length edge and
  // therefore no normal to give the plane, so the whole polygon is refused.
  const uint32_t repeated[4] = {0, 0, 2, 3};
  EXPECT_FALSE(Hit(PolygonTestsV(1.5f, 1, 0.5f), PolygonTestsV(1.5f, -1, 0.5f), repeated, 4, &t, &n));
}

TEST_F(PolygonTests, CheckedVariant) {
  const Vector4 o = PolygonTestsV(0.5f, 1, 1.5f), e = PolygonTestsV(0.5f, -1, 1.5f);
  float t = -7;
  Vector4 n{};
  // A null last argument means there is no previous polygon to compare with.
  EXPECT_TRUE(
      SegmentHitsPolygonChecked(&o, &e, square_, 4, vertices_.data(), sizeof(PolygonTestsVertex), &t, &n, nullptr));
  EXPECT_FLOAT_EQ(t, 0.5f);

  // A first edge shorter than 0.01 is refused.
  const uint32_t tiny_v = Add(0.005f, 0, 0);
  // The first edge is 0.005 long. The refusal comes before any output is written, which is why t
  // keeps its sentinel.
  const uint32_t short_edge[4] = {0, tiny_v, 2, 3};
  t = -7;
  EXPECT_FALSE(
      SegmentHitsPolygonChecked(&o, &e, short_edge, 4, vertices_.data(), sizeof(PolygonTestsVertex), &t, &n, nullptr));
  EXPECT_EQ(t, -7.0f);

  // The same polygon as the previous one: the hit is refused, but the outputs
  // were written.
  const IndexedPolygon previous = Record({0, 1, 2, 3});
  // Unlike the plain function, this one can return false after changing t and n, so callers may
  // use the outputs only when it returns true.
  t = -7;
  EXPECT_FALSE(
      SegmentHitsPolygonChecked(&o, &e, square_, 4, vertices_.data(), sizeof(PolygonTestsVertex), &t, &n, &previous));
  EXPECT_FLOAT_EQ(t, 0.5f);
  // A previous polygon elsewhere lets the hit through.
  const uint32_t f0 = Add(50, 0, 50), f1 = Add(50, 0, 52), f2 = Add(52, 0, 52);
  const IndexedPolygon far_away = Record({f0, f1, f2});
  EXPECT_TRUE(
      SegmentHitsPolygonChecked(&o, &e, square_, 4, vertices_.data(), sizeof(PolygonTestsVertex), &t, &n, &far_away));
}

TEST_F(PolygonTests, CheckedVariantRefusesMoreVerticesThanARecordHolds) {
  // A convex 70-gon on a circle of radius 3 around (10, 0, 10), facing up
  // (clockwise seen from above). Its first corner spans 10 degrees (V1 and V2
  // 20 degrees apart), so it is not refused as a sliver.
  std::vector<uint32_t> ring;
  // Evenly spaced corners would give a first corner of about 2.6 degrees, half the 5.1 degree arc
  // between neighbours, and be refused as a sliver. So the first three stand at 0, 20 and 40
  // degrees and the rest share the remaining 320. Cut to 64 corners, the ring still reaches about
  // 327 degrees, so its centre stays inside.
  for (int i = 0; i < 70; ++i) {
    const float degrees = i < 3 ? 20.0f * i : 40.0f + 320.0f * (i - 2) / 68.0f;
    // The minus sign makes the corners run clockwise seen from above, which turns the normal up
    // toward the segment's start.
    const float a = -degrees * kPi / 180.0f;
    ring.push_back(Add(10 + 3 * std::cos(a), 0, 10 + 3 * std::sin(a)));
  }
  // Lies far from the ring, so a refusal below cannot come from the two polygons being alike.
  const IndexedPolygon previous = Record({0, 1, 2});
  const Vector4 o = PolygonTestsV(10, 1, 10), e = PolygonTestsV(10, -1, 10);
  float t = -7;
  Vector4 n{9, 9, 9, 9};
  EXPECT_TRUE(SegmentHitsPolygon(&o, &e, ring.data(), 70, vertices_.data(), sizeof(PolygonTestsVertex), &t, &n));
  EXPECT_GT(n.y, 0.0f);
  // Restores the sentinel that the successful hit has just overwritten.
  t = -7;
  EXPECT_FALSE(SegmentHitsPolygonChecked(&o, &e, ring.data(), 70, vertices_.data(), sizeof(PolygonTestsVertex), &t, &n,
                                         &previous));
  EXPECT_EQ(t, -7.0f);
  // Exactly 64 vertices fit.
  EXPECT_TRUE(SegmentHitsPolygonChecked(&o, &e, ring.data(), 64, vertices_.data(), sizeof(PolygonTestsVertex), &t, &n,
                                        &previous));

  // A record whose count says more than 64 is read only up to its 64 indices.
  IndexedPolygon oversized = Record({0, 1, 2, 3});
  // SetCount stores the number unclamped, so a reader has to limit it itself before indexing.
  oversized.SetCount(1000);
  int32_t count = 0;
  oversized.GetCount(&count);
  EXPECT_EQ(count, 1000);
  const IndexedPolygon square = Record({0, 1, 2, 3});
  EXPECT_FALSE(PolygonIsNew(&oversized, &square));  // its first vertices are the square's
  EXPECT_FALSE(PolygonsCoincide(&oversized, &square));
}

TEST_F(PolygonTests, PolygonIsNewAndCoincide) {
  const IndexedPolygon square = Record({0, 1, 2, 3});
  EXPECT_FALSE(PolygonIsNew(&square, &square));
  // b's corner (0,0,0) drawn toward the centroid (1,0,1) lands at 0.047619.
  const uint32_t near_corner = Add(0.09f, 0, 0.09f);
  const uint32_t beyond_corner = Add(0.1f, 0, 0.1f);
  const uint32_t p1 = Add(30, 0, 30), p2 = Add(31, 0, 30);
  const IndexedPolygon close = Record({near_corner, p1, p2});
  const IndexedPolygon apart = Record({beyond_corner, p1, p2});
  EXPECT_FALSE(PolygonIsNew(&close, &square));
  EXPECT_TRUE(PolygonIsNew(&apart, &square));

  const IndexedPolygon reordered = Record({2, 3, 0, 1});
  EXPECT_TRUE(PolygonsCoincide(&square, &reordered));
  // Each corner of the triangle is also a corner of the square, yet the two do not coincide
  // because the square has one more.
  const IndexedPolygon triangle = Record({0, 1, 2});
  EXPECT_FALSE(PolygonsCoincide(&square, &triangle));
  // Offsets of 0.00005 and 0.0002 bracket the tolerance for coinciding corners.
  const uint32_t nudged_in = Add(2.00005f, 0, 0), nudged_out = Add(2.0002f, 0, 0);
  const IndexedPolygon within = Record({0, 1, 2, nudged_in});
  const IndexedPolygon outside = Record({0, 1, 2, nudged_out});
  EXPECT_TRUE(PolygonsCoincide(&square, &within));
  EXPECT_FALSE(PolygonsCoincide(&square, &outside));
}

TEST_F(PolygonTests, SphereTouchesPolygon) {
  struct Case {
    const char* what;
    Vector4 centre;
    float radius;
    bool touches;
    Vector4 contact;
  };
  // The contact is the polygon point nearest the centre. For the corner region it is (2, 0, 2),
  // about 0.47 away; moving the centre to 2.8 makes that about 1.14, beyond the radius. A distance
  // equal to the radius still touches, while a centre behind the plane never does, even at 0.5.
  const Case cases[] = {
      {"over the face", PolygonTestsV(1, 0.5f, 1), 1, true, PolygonTestsV(1, 0, 1)},
      {"beside an edge", PolygonTestsV(2.5f, 0.3f, 1), 1, true, PolygonTestsV(2, 0, 1)},
      {"in a corner region", PolygonTestsV(2.3f, 0.2f, 2.3f), 1, true, PolygonTestsV(2, 0, 2)},
      {"corner out of reach", PolygonTestsV(2.8f, 0.1f, 2.8f), 1, false, PolygonTestsV(0, 0, 0)},
      {"behind", PolygonTestsV(1, -0.5f, 1), 1, false, PolygonTestsV(0, 0, 0)},
      {"too far above", PolygonTestsV(1, 2, 1), 1, false, PolygonTestsV(0, 0, 0)},
      {"touching the plane", PolygonTestsV(1, 1, 1), 1, true, PolygonTestsV(1, 0, 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Vector4 contact{9, 9, 9, 9};
    EXPECT_EQ(
        SphereTouchesPolygon(&c.centre, c.radius, square_, 4, vertices_.data(), sizeof(PolygonTestsVertex), &contact),
        c.touches);
    if (c.touches) ExpectVec(contact, c.contact);
  }
}

TEST_F(PolygonTests, SegmentNearestPolygonPoints) {
  struct Case {
    const char* what;
    Vector4 s0, s1;
    bool found;
    Vector4 onSegment, onPolygon;
  };
  // The first segment falls from height 2 to 1, so its end is the nearest point. A segment that
  // crosses the plane is cut off 0.001 in front of it, so the two returned points stay apart. One
  // that starts behind gives no result.
  const Case cases[] = {
      {"over the face", PolygonTestsV(0.5f, 2, 0.5f), PolygonTestsV(1.5f, 1, 1.5f), true, PolygonTestsV(1.5f, 1, 1.5f), PolygonTestsV(1.5f, 0, 1.5f)},
      {"beside an edge", PolygonTestsV(3, 1, 1), PolygonTestsV(5, 1, 1), true, PolygonTestsV(3, 1, 1), PolygonTestsV(2, 0, 1)},
      {"through the plane", PolygonTestsV(1, 1, 1), PolygonTestsV(1, -1, 1), true, PolygonTestsV(1, 0.001f, 1), PolygonTestsV(1, 0, 1)},
      {"starts behind", PolygonTestsV(1, -1, 1), PolygonTestsV(1, 1, 1), false, PolygonTestsV(0, 0, 0), PolygonTestsV(0, 0, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Vector4 on_segment{9, 9, 9, 9}, on_polygon{9, 9, 9, 9};
    EXPECT_EQ(SegmentNearestPolygonPoints(&c.s0, &c.s1, square_, 4, vertices_.data(), sizeof(PolygonTestsVertex),
                                          &on_segment, &on_polygon),
              c.found);
    // The output points carry meaning only when a pair was found.
    if (!c.found) continue;
    ExpectVec(on_segment, c.onSegment);
    ExpectVec(on_polygon, c.onPolygon);
  }
}

}  // namespace
