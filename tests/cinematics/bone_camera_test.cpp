// The bone camera's easing onto the matrix it rides, its zoom blend, and
// the bone view's heading on the map.
#include "cinematics/bone_camera.h"

#include <gtest/gtest.h>

#include <cmath>

#include "cinematics/camera_geometry.h"
#include "cinematics/camera_system.h"
#include "core/math/matrix_ops.h"

namespace {

// A frame with its position at `eye`, turned `yaw` about the vertical.
Matrix44 Frame(float yaw, const Vector3& eye) {
  Matrix44 m = *Mat4Identity();
  OrientationFromYawPitch(yaw, 0.0f, &m);
  SetMatrixRow(m, 3, eye, 1.0f);
  return m;
}

void ExpectMatrixNear(const Matrix44& a, const Matrix44& b, float tolerance) {
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(a.m[i], b.m[i], tolerance) << i;
}

TEST(BoneCameraTest, ARateAndLimitOf1000SnapOntoTheSourceAtTheFirstStep) {
  CBoneCamera camera;
  camera.Reset();
  const Matrix44 start = Frame(0.0f, {0.0f, 2.0f, 0.0f});
  Matrix44 bone = Frame(1.0f, {5.0f, 1.0f, -3.0f});
  camera.Attach(&bone, 1000.0f, 1000.0f, false, start);
  ExpectMatrixNear(camera.world, start, 0.0f);
  EXPECT_EQ(camera.ease_time, 0.0f);
  camera.Update(0.033f);
  ExpectMatrixNear(camera.world, bone, 1e-6f);
  // It follows the source from then on.
  bone = Frame(2.0f, {6.0f, 1.0f, -3.0f});
  camera.Update(0.033f);
  ExpectMatrixNear(camera.world, bone, 1e-6f);
}

TEST(BoneCameraTest, ASlowRateEasesTowardTheSourceAndLocksOnAfterTwoSeconds) {
  CBoneCamera camera;
  camera.Reset();
  const Matrix44 start = Frame(0.0f, {0.0f, 2.0f, 0.0f});
  const Matrix44 bone = Frame(0.5f, {10.0f, 2.0f, 0.0f});
  camera.Attach(&bone, 1.0f, 2.0f, false, start);
  float previous_x = 0.0f;
  int steps = 0;
  while (camera.ease_time < 2.0f && steps < 200) {
    camera.Update(0.033f);
    ++steps;
    if (camera.ease_time < 2.0f) {
      // Still easing: a step closer, never there.
      EXPECT_GT(camera.world.m[12], previous_x) << steps;
      EXPECT_LT(camera.world.m[12], 10.0f) << steps;
      previous_x = camera.world.m[12];
    }
  }
  // 61 steps of 33 ms pass an ease time of 2.
  EXPECT_EQ(steps, 61);
  EXPECT_EQ(camera.ease_time, 2.0f);
  ExpectMatrixNear(camera.world, bone, 1e-6f);
  EXPECT_EQ(camera.world.m[15], 1.0f);
}

TEST(BoneCameraTest, FlipTakesMinusTheThirdRowAsForward) {
  CBoneCamera camera;
  camera.Reset();
  Matrix44 bone = *Mat4Identity();
  SetMatrixRow(bone, 3, {1.0f, 2.0f, 3.0f}, 1.0f);
  camera.Attach(&bone, 1000.0f, 1000.0f, true, *Mat4Identity());
  camera.Update(0.033f);
  const Vector3 forward = MatrixRow(camera.world, 0);
  const Vector3 up = MatrixRow(camera.world, 1);
  const Vector3 side = MatrixRow(camera.world, 2);
  EXPECT_EQ(forward.z, -1.0f);
  EXPECT_EQ(up.y, 1.0f);
  EXPECT_EQ(side.x, 1.0f);
  EXPECT_EQ(camera.Eye().z, 3.0f);
}

TEST(BoneCameraTest, ZoomBlendsAtItsRateOrAtOnce) {
  CBoneCamera camera;
  camera.Reset();
  camera.SetZoomBlend(2.0f, 1.0f, 0.0f);
  EXPECT_EQ(camera.zoom, 2.0f);
  camera.SetZoomBlend(3.0f, 1.0f, 1.0f);
  EXPECT_EQ(camera.zoom, 1.0f);
  EXPECT_EQ(camera.zoom_rate, 2.0f);
  Matrix44 bone = *Mat4Identity();
  camera.Attach(&bone, 1000.0f, 1000.0f, false, bone);
  camera.Update(0.5f);
  EXPECT_FLOAT_EQ(camera.zoom, 2.0f);
  camera.Update(0.75f);  // the step would pass the goal: it stops there
  EXPECT_EQ(camera.zoom, 3.0f);
  // Idle without a source: nothing moves, not even the zoom.
  camera.Clear();
  camera.SetZoomBlend(3.0f, 1.0f, 1.0f);
  camera.Update(0.5f);
  EXPECT_EQ(camera.zoom, 1.0f);
  EXPECT_EQ(camera.source, nullptr);
}

TEST(BoneViewHeadingTest, TheAngleFromTheFirstMapAxisTurningTowardTheSecond) {
  const Vector3 axes[2] = {{1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
  struct Case {
    Vector3 forward;
    float heading;
  };
  const float pi = 3.14159265f;
  const Case cases[] = {
      {{1.0f, 0.0f, 0.0f}, 6.283f},  // c2 0 is not positive
      {{0.0f, 0.0f, 1.0f}, pi / 2.0f},
      {{-1.0f, 0.0f, 0.0f}, 6.283f - pi},
      {{0.0f, 0.0f, -1.0f}, 6.283f - pi / 2.0f},
      {{0.0f, 1.0f, 0.0f}, 6.283f - pi / 2.0f},  // straight up: no flat direction
      {{3.0f, -7.0f, 3.0f}, pi / 4.0f},          // the pitch does not count
  };
  for (const Case& c : cases)
    EXPECT_NEAR(CCameraSystem::BoneViewHeading(axes, c.forward), c.heading, 1e-5f)
        << c.forward.x << " " << c.forward.y << " " << c.forward.z;
  // A map axis a rounding past unit length carries the cosine past 1: the
  // heading stays a number.
  const Vector3 long_axes[2] = {{1.0000002f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
  const float heading = CCameraSystem::BoneViewHeading(long_axes, {1.0f, 0.0f, 0.0f});
  EXPECT_TRUE(std::isfinite(heading));
  EXPECT_EQ(heading, 6.283f);
  const float back = CCameraSystem::BoneViewHeading(long_axes, {-1.0f, 0.0f, 0.0f});
  EXPECT_TRUE(std::isfinite(back));
  EXPECT_NEAR(back, 6.283f - pi, 1e-6f);
}

}  // namespace
