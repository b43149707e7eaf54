/*
 * Checks the geometry of line segments against expected points and parameters worked out by hand:
 * the nearest point on one segment, the nearest pair on two, the crossing of two, clipping by a
 * plane and hitting a triangle. Tables cover the clamped ends and degenerate shapes, and each row
 * runs the function under test on fresh outputs. Where a function may leave an output untouched,
 * the tests preload it with a value that no correct result would give, so that a stray write shows
 * up.
 */
#include "core/math/segment_tests.h"

#include <gtest/gtest.h>

namespace {

// Builds a point, so w is 1.
Vector4 SegmentTestsV(float x, float y, float z) { return Vector4{x, y, z, 1.0f}; }

// Compares x, y and z and leaves w out. The tolerance is absolute, which suits the small
// coordinates used here.
void SegmentTestsExpectVec(const Vector4& v, const Vector4& e, float tol = 1e-6f) {
  EXPECT_NEAR(v.x, e.x, tol);
  EXPECT_NEAR(v.y, e.y, tol);
  EXPECT_NEAR(v.z, e.z, tol);
}

TEST(SegmentTests, ClosestPointOnSegment) {
  struct Case {
    Vector4 a, p, b, expected;
  };
  // In the third row p projects to the middle of a-b: (1,5,0) dotted with (2,0,0) is 2, divided by
  // the squared length 4 gives 0.5, hence (1,0,0). The first two rows project to -0.5 and 1.5 and
  // must be clamped to an end. In the last row the squared length is 0, so the division has to be
  // avoided.
  const Case cases[] = {
      {SegmentTestsV(0, 0, 0), SegmentTestsV(-1, 1, 0), SegmentTestsV(2, 0, 0), SegmentTestsV(0, 0, 0)},  // before the start
      {SegmentTestsV(0, 0, 0), SegmentTestsV(3, 1, 0), SegmentTestsV(2, 0, 0), SegmentTestsV(2, 0, 0)},   // beyond the end
      {SegmentTestsV(0, 0, 0), SegmentTestsV(1, 5, 0), SegmentTestsV(2, 0, 0), SegmentTestsV(1, 0, 0)},
      {SegmentTestsV(0, 0, 0), SegmentTestsV(0, 0, 0), SegmentTestsV(2, 0, 0), SegmentTestsV(0, 0, 0)},  // exactly at a
      {SegmentTestsV(1, 1, 1), SegmentTestsV(4, 4, 4), SegmentTestsV(1, 1, 1), SegmentTestsV(1, 1, 1)},  // a segment of length 0 gives its start
  };
  for (const Case& c : cases) {
    Vector4 out{};
    ClosestPointOnSegment(&out, &c.a, &c.p, &c.b);
    SegmentTestsExpectVec(out, c.expected);
  }
}

TEST(SegmentTests, SegmentClosestPointsBranches) {
  // The expected points stand in the order of the output arguments: the point on the second
  // segment (q0-q1) comes before the one on the first (p0-p1).
  struct Case {
    const char* what;
    Vector4 p0, p1, q0, q1;
    Vector4 onSecond, onFirst;
  };
  // Each row aims at one clamping path. In "s below 0" the free solution on the first segment is s
  // = -2, which is clamped to 0 and gives the start point. In "t below 0" the second segment
  // starts at y = 2, so t = -2 becomes 0. For "parallel" a whole range of pairs is equally near, x
  // from 1 to 3, and the expected pair pins down the one at the start of the second segment.
  const Case cases[] = {
      {"crossing at midpoints", SegmentTestsV(-1, 0, 0), SegmentTestsV(1, 0, 0), SegmentTestsV(0, -1, 0), SegmentTestsV(0, 1, 0), SegmentTestsV(0, 0, 0), SegmentTestsV(0, 0, 0)},
      {"skew, both inside", SegmentTestsV(-1, 0, 0), SegmentTestsV(1, 0, 0), SegmentTestsV(0.5f, -1, 2), SegmentTestsV(0.5f, 1, 2), SegmentTestsV(0.5f, 0, 2),
       SegmentTestsV(0.5f, 0, 0)},
      {"parallel", SegmentTestsV(0, 0, 0), SegmentTestsV(4, 0, 0), SegmentTestsV(1, 1, 0), SegmentTestsV(3, 1, 0), SegmentTestsV(1, 1, 0), SegmentTestsV(1, 0, 0)},
      {"s below 0", SegmentTestsV(0, 0, 0), SegmentTestsV(1, 0, 0), SegmentTestsV(-2, -1, 1), SegmentTestsV(-2, 1, 1), SegmentTestsV(-2, 0, 1), SegmentTestsV(0, 0, 0)},
      {"s above 1", SegmentTestsV(0, 0, 0), SegmentTestsV(1, 0, 0), SegmentTestsV(3, -1, 1), SegmentTestsV(3, 1, 1), SegmentTestsV(3, 0, 1), SegmentTestsV(1, 0, 0)},
      {"t below 0", SegmentTestsV(-1, 0, 0), SegmentTestsV(1, 0, 0), SegmentTestsV(0, 2, 1), SegmentTestsV(0, 3, 1), SegmentTestsV(0, 2, 1), SegmentTestsV(0, 0, 0)},
      {"t above 1", SegmentTestsV(-1, 0, 0), SegmentTestsV(1, 0, 0), SegmentTestsV(0, -3, 1), SegmentTestsV(0, -2, 1), SegmentTestsV(0, -2, 1), SegmentTestsV(0, 0, 0)},
      {"both outside", SegmentTestsV(0, 0, 0), SegmentTestsV(1, 0, 0), SegmentTestsV(-2, 2, 1), SegmentTestsV(-2, 3, 1), SegmentTestsV(-2, 2, 1), SegmentTestsV(0, 0, 0)},
      // Two segments shorter than 0.1 always take the near-parallel branch.
      {"short", SegmentTestsV(0, 0, 0), SegmentTestsV(0.05f, 0, 0), SegmentTestsV(0.025f, 1, -0.025f), SegmentTestsV(0.025f, 1, 0.025f),
       SegmentTestsV(0.025f, 1, -0.025f), SegmentTestsV(0.025f, 0, 0)},
  };
  for (const Case& c : cases) {
    // Adds the row's name to a failure, since the comparisons sit in a helper whose own lines are
    // the same for each row.
    SCOPED_TRACE(c.what);
    Vector4 on_second{}, on_first{};
    SegmentClosestPoints(&c.p0, &c.p1, &c.q0, &c.q1, &on_second, &on_first);
    SegmentTestsExpectVec(on_second, c.onSecond, 1e-5f);
    SegmentTestsExpectVec(on_first, c.onFirst, 1e-5f);
  }
}

TEST(SegmentTests, SegmentCrossParameters) {
  // The two segments cross when seen along z but lie 1 apart in it, so success does not require
  // them to touch. Both are cut at their midpoint: s = 1/2 of the length 2, and t = (0 - -1)/2 =
  // 0.5.
  const Vector4 a0 = SegmentTestsV(0, 0, 0), a1 = SegmentTestsV(2, 0, 0);
  const Vector4 b0 = SegmentTestsV(1, -1, 1), b1 = SegmentTestsV(1, 1, 1);
  float s = -7, t = -7;
  EXPECT_TRUE(SegmentCrossParameters(&a0, &a1, &b0, &b1, 0.1f, &s, &t));
  EXPECT_FLOAT_EQ(s, 0.5f);
  EXPECT_FLOAT_EQ(t, 0.5f);

  // sA fails the margin: written, tB not.
  s = t = -7;
  // The same 0.5 that passed with a margin of 0.1 fails with 0.6. The untouched t shows that the
  // first parameter is tested before the second is stored, so a caller must not read t after a
  // false result.
  EXPECT_FALSE(SegmentCrossParameters(&a0, &a1, &b0, &b1, 0.6f, &s, &t));
  EXPECT_FLOAT_EQ(s, 0.5f);
  EXPECT_EQ(t, -7.0f);

  // tB outside: both written.
  const Vector4 c0 = SegmentTestsV(1, 0.5f, 1), c1 = SegmentTestsV(1, 2.5f, 1);
  s = t = -7;
  // Here y runs from 0.5 to 2.5 and reaches 0 at t = (0 - 0.5) / 2 = -0.25.
  EXPECT_FALSE(SegmentCrossParameters(&a0, &a1, &c0, &c1, 0.1f, &s, &t));
  EXPECT_FLOAT_EQ(s, 0.5f);
  EXPECT_FLOAT_EQ(t, -0.25f);

  // Parallel: nothing written.
  const Vector4 d0 = SegmentTestsV(0, 1, 0), d1 = SegmentTestsV(2, 1, 0);
  s = t = -7;
  // With a margin of 0 the refusal comes from the parallel directions and not from the margin.
  EXPECT_FALSE(SegmentCrossParameters(&a0, &a1, &d0, &d1, 0.0f, &s, &t));
  EXPECT_EQ(s, -7.0f);
  EXPECT_EQ(t, -7.0f);
}

TEST(SegmentTests, ClipsNarrowTheRange) {
  SegmentRecord seg;
  const Vector4 start = SegmentTestsV(0, 0, 0), end = SegmentTestsV(10, 0, 0);
  // The direction is end minus start, not normalised. Clip parameters are therefore fractions of
  // the segment: x = 4 on a length of 10 is 0.4.
  MakeSegmentRecord(&seg, &start, &end);
  EXPECT_EQ(seg.direction.x, 10.0f);
  const Vector4 at4 = SegmentTestsV(4, 0, 0), plus_x = SegmentTestsV(1, 0, 0), minus_x = SegmentTestsV(-1, 0, 0);

  // The range is both input and output and a clip only narrows it, so it is set again before each
  // call.
  float t0 = 0, t1 = 1;
  EXPECT_TRUE(ClipSegmentFront(&seg, &at4, &plus_x, &t0, &t1));  // entering the front
  EXPECT_FLOAT_EQ(t0, 0.4f);
  EXPECT_FLOAT_EQ(t1, 1.0f);
  t0 = 0, t1 = 1;
  EXPECT_TRUE(ClipSegmentFront(&seg, &at4, &minus_x, &t0, &t1));  // leaving it
  EXPECT_FLOAT_EQ(t0, 0.0f);
  EXPECT_FLOAT_EQ(t1, 0.4f);
  const Vector4 at20 = SegmentTestsV(20, 0, 0);
  // A range other than [0, 1] tells "left alone" apart from "reset to the full segment".
  t0 = 0.2f, t1 = 0.7f;
  EXPECT_FALSE(ClipSegmentFront(&seg, &at20, &plus_x, &t0, &t1));  // wholly behind: unchanged
  EXPECT_EQ(t0, 0.2f);
  EXPECT_EQ(t1, 0.7f);
  // A remainder no longer than 0.0001 counts as nothing.
  const Vector4 near_start = SegmentTestsV(0.0005f, 0, 0);
  t0 = 0, t1 = 1;
  // The plane cuts at 0.0005 / 10 = 0.00005, below the limit. Unlike the case above, t1 has
  // already been narrowed when the call returns false, so false does not promise an unchanged
  // range.
  EXPECT_FALSE(ClipSegmentFront(&seg, &near_start, &minus_x, &t0, &t1));
  EXPECT_FLOAT_EQ(t1, 0.00005f);

  t0 = 0, t1 = 1;
  ClipSegmentBack(&seg, &at4, &plus_x, &t0, &t1);  // keeps the part behind: [0, 0.4]
  EXPECT_FLOAT_EQ(t0, 0.0f);
  EXPECT_FLOAT_EQ(t1, 0.4f);
  t0 = 0, t1 = 1;
  ClipSegmentBack(&seg, &at4, &minus_x, &t0, &t1);
  EXPECT_FLOAT_EQ(t0, 0.4f);
  EXPECT_FLOAT_EQ(t1, 1.0f);
  const Vector4 before = SegmentTestsV(-1, 0, 0);
  t0 = 0, t1 = 1;
  // An empty result shows as an inverted range, t0 = 1 above t1 = 0. Code that goes on with the
  // range must compare the two ends.
  ClipSegmentBack(&seg, &before, &plus_x, &t0, &t1);  // wholly in front: emptied
  EXPECT_EQ(t0, 1.0f);
  EXPECT_EQ(t1, 0.0f);
  t0 = 0.1f, t1 = 0.3f;
  ClipSegmentBack(&seg, &at20, &plus_x, &t0, &t1);  // wholly behind: unchanged
  EXPECT_EQ(t0, 0.1f);
  EXPECT_EQ(t1, 0.3f);
}

TEST(SegmentTests, SegmentHitsTriangleCases) {
  // The triangle in the plane y = 0 with corners (0,0,0), (4,0,0), (0,0,4).
  const Vector3 a{0, 0, 0}, b{4, 0, 0}, c{0, 0, 4};
  struct Case {
    const char* name;
    Vector3 p, q;
    bool hit;
    float t;
  };
  // The first two rows cross from opposite sides, so both faces count. Going from y = 2 to -2
  // meets the plane at 2/4 = 0.5, and from -1 to 3 at 1/4 = 0.25. The points with x = z = 3 miss
  // because x + z = 6 lies beyond the slanted edge x + z = 4.
  const Case cases[] = {
      {"down through the middle", {1, 2, 1}, {1, -2, 1}, true, 0.5f},
      {"up through the middle", {1, -1, 1}, {1, 3, 1}, true, 0.25f},
      {"beside the triangle", {3, 2, 3}, {3, -2, 3}, false, 0.0f},
      {"both ends above", {1, 2, 1}, {1, 1, 1}, false, 0.0f},
      {"ending on the face", {1, 2, 1}, {1, 0, 1}, true, 1.0f},
      // In the plane: the side test passes and the edges decide, t = 0.
      {"in the plane, starting inside", {1, 0, 1}, {9, 0, 9}, true, 0.0f},
      {"in the plane, starting outside", {9, 0, 9}, {1, 0, 1}, false, 0.0f},
  };
  for (const Case& k : cases) {
    // The sentinel lets the miss branch prove that t was not written.
    float t = -7.0f;
    EXPECT_EQ(SegmentHitsTriangle(a, b, c, k.p, k.q, &t), k.hit) << k.name;
    if (k.hit) EXPECT_FLOAT_EQ(t, k.t) << k.name;
    else EXPECT_EQ(t, -7.0f) << k.name << ": t is written only on a hit";
  }
  // Collinear corners make no triangle.
  float t = 0.0f;
  // The segment runs straight through (1,0,0), a point on the collapsed triangle, so the miss is
  // due to the missing area and not to the position.
  EXPECT_FALSE(SegmentHitsTriangle(Vector3{0, 0, 0}, Vector3{1, 0, 0}, Vector3{2, 0, 0}, Vector3{1, 1, 0},
                                   Vector3{1, -1, 0}, &t));
}

}  // namespace
