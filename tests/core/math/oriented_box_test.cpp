#include "core/math/oriented_box.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/math/matrix_ops.h"

namespace {

OrientedBox UnitBox() {
  OrientedBox box{};
  const Vector3 half{1, 1, 1};
  OrientedBoxFromMatrix(&box, Mat4Identity(), &half);
  return box;
}

TEST(OrientedBox, SettersFillEveryFieldAndResetTheCachedPlane) {
  OrientedBox box{};
  box.cachedPlane = 3;
  box.centreOffset = Vector3{1, 2, 3};
  Matrix44 frame;
  Mat4FromYaw(&frame, 0.5f);
  frame.m[12] = 7.0f;
  const Vector3 half{3, 4, 0};
  OrientedBoxFromMatrix(&box, &frame, &half);
  EXPECT_EQ(box.radius, 5.0f);
  EXPECT_EQ(box.cachedPlane, 0u);
  EXPECT_EQ(box.centreOffset.x, 0.0f);
  EXPECT_EQ(box.frame.m[12], 7.0f);
  EXPECT_EQ(box.frame.m[2], frame.m[2]);

  OrientedBox copy{};
  box.cachedPlane = 4;
  box.centreOffset = Vector3{1, 2, 3};
  copy.cachedPlane = 5;
  OrientedBoxCopy(&copy, &box);
  EXPECT_EQ(copy.cachedPlane, 0u);
  EXPECT_EQ(copy.centreOffset.z, 3.0f);
  EXPECT_EQ(copy.radius, 5.0f);
  EXPECT_EQ(copy.frame.m[12], 7.0f);

  OrientedBoxResetCull(&box);
  EXPECT_EQ(box.cachedPlane, 0u);
  box.cachedPlane = 2;
  OrientedBoxClearBounds(&box);
  EXPECT_EQ(box.halfExtents.x, 0.0f);
  EXPECT_EQ(box.halfExtents.y, 0.0f);
  EXPECT_EQ(box.radius, 0.0f);
  EXPECT_EQ(box.centreOffset.z, 0.0f);
  EXPECT_EQ(box.cachedPlane, 0u);
  EXPECT_EQ(box.frame.m[12], 7.0f);  // frame kept

  const float h = std::sqrt(0.5f);
  const Quaternion quarter_y{0, h, 0, h};
  const Vector4 centre{1, 2, 3, 9};
  const Vector3 half2{1, 2, 2};
  OrientedBoxFromQuaternion(&box, &quarter_y, &centre, &half2);
  EXPECT_EQ(box.radius, 3.0f);
  EXPECT_NEAR(box.frame.m[2], -1.0f, 1e-6f);  // +x turned to -z
  EXPECT_EQ(box.frame.m[13], 2.0f);
  EXPECT_EQ(box.frame.m[15], 1.0f);
}

TEST(OrientedBox, SegmentEntry) {
  const OrientedBox box = UnitBox();
  struct Case {
    Vector4 start, end;
    float t;
    Vector4 normal;
  };
  const float miss = kSegmentMissesBox;
  const Case cases[] = {
      {{-3, 0, 0, 1}, {3, 0, 0, 1}, 1.0f / 3, {-1, 0, 0, 0}},
      {{3, 0, 0, 1}, {-3, 0, 0, 1}, 1.0f / 3, {1, 0, 0, 0}},
      {{0, -5, 0, 1}, {0, 5, 0, 1}, 0.4f, {0, -1, 0, 0}},
      {{0.5f, 0.5f, 4, 1}, {0.5f, 0.5f, 2, 1}, 1.5f, {0, 0, 1, 0}},  // entry beyond the end
      {{1, -3, 1, 1}, {1, 3, 1, 1}, 1.0f / 3, {0, -1, 0, 0}},        // along an edge: inclusive
      {{0, 0, 0, 1}, {3, 0, 0, 1}, miss, {9, 9, 9, 9}},              // starts inside
      {{-3, 5, 0, 1}, {3, 5, 0, 1}, miss, {9, 9, 9, 9}},             // passes above
      {{3, 0, 0, 1}, {6, 0, 0, 1}, miss, {9, 9, 9, 9}},              // runs away
      // Direction component within 0.0001: the axis is skipped even though
      // the segment crosses the face x = -1.
      {{-1.00002f, 0, 0, 1}, {-0.99998f, 0, 0, 1}, miss, {9, 9, 9, 9}},
  };
  for (const Case& c : cases) {
    Vector4 normal{9, 9, 9, 9};
    const float t = SegmentEntersBox(&box, &c.start, &c.end, &normal);
    EXPECT_NEAR(t, c.t, 1e-6f) << c.start.x << "," << c.start.y << "," << c.start.z;
    EXPECT_EQ(normal.x, c.normal.x);
    EXPECT_EQ(normal.y, c.normal.y);
    EXPECT_EQ(normal.z, c.normal.z);
    EXPECT_EQ(normal.w, 9.0f);
  }
}

TEST(OrientedBox, SegmentEntryWorksInTheBoxFrame) {
  // A box turned a quarter about y and moved to (10, 0, 0): its x axis is
  // world -z. A segment along world -z enters its negative-x face... from the
  // side where local x is negative, i.e. world +z.
  OrientedBox box{};
  Matrix44 frame;
  Mat4FromYaw(&frame, kPi / 2);
  frame.m[12] = 10.0f;
  const Vector3 half{1, 2, 3};
  OrientedBoxFromMatrix(&box, &frame, &half);
  const Vector4 start{10, 0, 5, 1};
  const Vector4 end{10, 0, -5, 1};
  Vector4 normal{};
  const float t = SegmentEntersBox(&box, &start, &end, &normal);
  EXPECT_NEAR(t, 0.4f, 1e-6f);
  EXPECT_EQ(normal.x, -1.0f);
  EXPECT_EQ(normal.z, 0.0f);
}

}  // namespace
