/*
 * Checks overlap and crossing tests in the xz plane, where the height y of the inputs plays no
 * part. Each test runs a table of cases and fills the output with marker values first, which shows
 * what a call writes when nothing is hit: the rectangle test writes zeros, while the ray and
 * segment tests leave the marker in place.
 */
#include "core/math/ground_plane_tests.h"

#include <gtest/gtest.h>

namespace {

Vector4 V(float x, float y, float z) { return Vector4{x, y, z, 1.0f}; }

TEST(GroundPlaneTests, RectOverlap) {
  struct Case {
    Vector4 aMin, aMax, bMin, bMax;
    bool overlap;
    Vector4 min, max;
  };
  const Case cases[] = {
      {V(0, 5, 0), V(1, 5, 1), V(1, -3, 1), V(2, 7, 2), true, V(1, 0, 1), V(1, 0, 1)},  // touching corners
      {V(0, 0, 0), V(2, 0, 2), V(1, 0, 1), V(3, 0, 3), true, V(1, 0, 1), V(2, 0, 2)},
      {V(0, 0, 0), V(4, 0, 4), V(1, 0, 1), V(2, 0, 2), true, V(1, 0, 1), V(2, 0, 2)},  // contained
      {V(0, 0, 0), V(1, 0, 1), V(1.5f, 0, 0), V(2, 0, 1), false, V(0, 0, 0), V(0, 0, 0)},
      {V(0, 0, 0), V(1, 0, 1), V(0, 0, -3), V(1, 0, -0.5f), false, V(0, 0, 0), V(0, 0, 0)},
  };
  for (const Case& c : cases) {
    Vector4 lo = V(9, 9, 9), hi = V(9, 9, 9);
    EXPECT_EQ(RectOverlapXZ(&c.aMin, &c.aMax, &c.bMin, &c.bMax, &lo, &hi), c.overlap);
    EXPECT_EQ(lo.x, c.min.x);
    // Both corners come back with y = 0, even where the inputs lie at y = 5.
    EXPECT_EQ(lo.y, 0.0f);
    EXPECT_EQ(lo.z, c.min.z);
    EXPECT_EQ(hi.x, c.max.x);
    EXPECT_EQ(hi.y, 0.0f);
    EXPECT_EQ(hi.z, c.max.z);
  }
}

TEST(GroundPlaneTests, RaySegment) {
  // The segment runs along z at x = 0 from z = -1 to z = 1.
  const Vector4 p = V(0, 0, -1), b = V(0, 0, 1);
  struct Case {
    const char* what;
    Vector4 origin, direction;
    bool hit;
    float s;
  };
  // s counts direction lengths, and the direction need not be of unit length: in the slanted case
  // x goes from -4 in steps of 2, so s = 2 reaches the segment at z = 0.5.
  const Case cases[] = {
      {"straight on", V(-2, 7, 0), V(1, 0, 0), true, 2.0f},
      {"slanted", V(-4, 0, 0), V(2, 0, 0.25f), true, 2.0f},
      {"pointing away", V(-2, 0, 0), V(-1, 0, 0), false, 0},
      {"passes beyond the end", V(-2, 0, 5), V(1, 0, 0), false, 0},
      {"parallel, off the line", V(1, 0, 0), V(0, 0, 1), false, 0},
      // On the segment's line with c1 = c2 = +0: equal sign bits refuse it.
      {"on the line", V(0, 0, 5), V(0, 0, 1), false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    float s = -7;
    EXPECT_EQ(RaySegmentXZ(&p, &b, &c.origin, &c.direction, &s), c.hit);
    EXPECT_FLOAT_EQ(s, c.hit ? c.s : -7.0f);
  }
}

TEST(GroundPlaneTests, SegmentsIntersect) {
  struct Case {
    const char* what;
    Vector4 a, b, c, d;
    bool cross;
    float x, z;
  };
  // The third case is the second with its segments swapped, so that either argument is tried with
  // no extent in x, where a slope would divide by zero. Collinear segments count as not crossing
  // even if they overlap, as they have no single crossing point.
  const Case cases[] = {
      {"diagonals", V(0, 0, 0), V(2, 0, 2), V(0, 0, 2), V(2, 0, 0), true, 1, 1},
      {"axis-aligned cross", V(-1, 0, 0.5f), V(3, 0, 0.5f), V(1, 0, -2), V(1, 0, 2), true, 1, 0.5f},
      {"vertical first segment", V(1, 0, -2), V(1, 0, 2), V(-1, 0, 0.5f), V(3, 0, 0.5f), true, 1, 0.5f},
      {"one side of the other", V(0, 0, 0), V(1, 0, 0), V(2, 0, -1), V(2, 0, 1), false, 0, 0},
      {"overlapping collinear", V(0, 0, 0), V(2, 0, 0), V(1, 0, 0), V(3, 0, 0), false, 0, 0},
      {"parallel apart", V(0, 0, 0), V(2, 0, 0), V(0, 0, 1), V(2, 0, 1), false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Vector4 out{9, 42, 9, 9};
    EXPECT_EQ(SegmentsIntersectXZ(&c.a, &c.b, &c.c, &c.d, &out), c.cross);
    EXPECT_EQ(out.y, 42.0f);
    if (c.cross) {
      EXPECT_NEAR(out.x, c.x, 1e-5f);
      EXPECT_NEAR(out.z, c.z, 1e-5f);
    } else {
      EXPECT_EQ(out.x, 9.0f);
    }
  }
}

}  // namespace
