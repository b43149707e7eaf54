#include "render/view_frustum.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/math/matrix_ops.h"
#include "render/render_camera.h"
#include "render/renderer.h"
#include "render/renderer_view_state.h"

namespace {

// A camera of the renderer with a 90-degree horizontal field of view on a
// 4:3 display: at depth x the view reaches x to either side in z and 0.75 x
// up and down; near 1, far 100.
class ViewFrustum : public ::testing::Test {
 protected:
  static Matrix44 At(float x, float y, float z) {
    Matrix44 m = *Mat4Identity();
    m.m[12] = x;
    m.m[13] = y;
    m.m[14] = z;
    return m;
  }
  static OrientedBox Box(float half, uint32_t cached = 0) {
    OrientedBox box{};
    const Vector3 e{half, half, half};
    OrientedBoxFromMatrix(&box, Mat4Identity(), &e);
    box.cachedPlane = cached;
    return box;
  }

  CConsoleRenderer renderer_;
  CRenderCamera camera_{640, 480, kPi / 2, 1.0f, 100.0f, 1.0f};
};

TEST_F(ViewFrustum, CameraPlanesFaceInside) {
  const Vector4 inside{10, 1, -2, 1};
  for (const Plane& p : camera_.frustum) {
    EXPECT_GT(p.x * inside.x + p.y * inside.y + p.z * inside.z + p.w, 0.0f);
    EXPECT_NEAR(p.x * p.x + p.y * p.y + p.z * p.z, 1.0f, 1e-6f);
  }
  EXPECT_EQ(camera_.frustum[0].y, 0.0f);  // side planes: x and z only
  EXPECT_EQ(camera_.frustum[2].z, 0.0f);  // top and bottom: x and y only
  EXPECT_NEAR(camera_.frustum[4].w, 100.0f, 1e-4f);
  EXPECT_NEAR(camera_.frustum[5].w, -1.0f, 1e-6f);
}

TEST_F(ViewFrustum, ClassifiesBoxesAndCachesTheRejectingTest) {
  struct Case {
    Matrix44 where;
    float half;
    uint32_t cachedBefore;
    int result;
    uint32_t cachedAfter;
  };
  const Case cases[] = {
      {At(10, 0, 0), 1, 0, kBoxInside, 0},
      {At(10, 0, 0), 1, 4, kBoxInside, 4},      // an inside box keeps its old cached plane
      {At(1, 0, 0), 0.5f, 0, kBoxCrossing, 0},  // centre on the near plane: straddles
      {At(10, 0, 10), 1, 0, kBoxCrossing, 0},   // centre on a side plane
      {At(-5, 0, 0), 1, 0, kBoxOutside, 0},     // behind the near plane: the first test
      {At(200, 0, 0), 1, 0, kBoxOutside, 1},    // beyond the far plane: test 1
      // Beyond the far plane and far to the left (outside slot 0, test 2):
      // the cached plane decides which test finds it first.
      {At(200, 0, -500), 1, 0, kBoxOutside, 1},
      {At(200, 0, -500), 1, 2, kBoxOutside, 2},
      {At(200, 0, -500), 1, 3, kBoxOutside, 1},  // 3, 4, 5, 0 pass, then 1
      {At(20, 30, 0), 1, 0, kBoxOutside, 5},     // above: the top plane, slot 2, is test 5
      {At(20, -30, 0), 1, 0, kBoxOutside, 4},    // below: slot 3, test 4
      {At(20, 0, 30), 1, 0, kBoxOutside, 3},
      {At(10, 0, 0), 100, 0, kBoxCrossing, 0},  // larger than the frustum
  };
  for (const Case& c : cases) {
    OrientedBox box = Box(c.half, c.cachedBefore);
    EXPECT_EQ(BoxFrustumTest(&box, &camera_, &c.where), c.result)
        << c.where.m[12] << "," << c.where.m[13] << "," << c.where.m[14] << " cached " << c.cachedBefore;
    EXPECT_EQ(box.cachedPlane, c.cachedAfter);
  }
}

TEST_F(ViewFrustum, RotatedBoxUsesItsProjectedWidth) {
  // A long thin box just beyond the near plane: along x it crosses the near
  // plane; turned to lie along z it is wholly inside.
  OrientedBox box{};
  const Vector3 e{3, 0.1f, 0.1f};
  OrientedBoxFromMatrix(&box, Mat4Identity(), &e);
  Matrix44 along_x = At(3, 0, 0);
  EXPECT_EQ(BoxFrustumTest(&box, &camera_, &along_x), kBoxCrossing);
  Matrix44 along_z;
  Mat4FromYaw(&along_z, kPi / 2);
  along_z.m[12] = 5.0f;
  EXPECT_EQ(BoxFrustumTest(&box, &camera_, &along_z), kBoxInside);
}

TEST_F(ViewFrustum, NegativeZeroCountsAsOutside) {
  // Every plane x >= -0: a point box at x = -0 gives s - r = -0, so it
  // straddles; at x = +0 it is inside.
  for (Plane& p : camera_.frustum) p = Plane{1.0f, 0.0f, 0.0f, -0.0f};
  OrientedBox box = Box(0.0f);
  Matrix44 at_negative_zero = At(-0.0f, 0, 0);
  EXPECT_EQ(BoxFrustumTest(&box, &camera_, &at_negative_zero), kBoxCrossing);
  Matrix44 at_zero = At(0.0f, 0, 0);
  EXPECT_EQ(BoxFrustumTest(&box, &camera_, &at_zero), kBoxInside);
}

TEST_F(ViewFrustum, OutOfRangeCachedPlaneIsTreatedAsZero) {
  OrientedBox box = Box(1, 77);
  const Matrix44 beyond = At(200, 0, 0);
  EXPECT_EQ(BoxFrustumTest(&box, &camera_, &beyond), kBoxOutside);
  EXPECT_EQ(box.cachedPlane, 1u);
}

TEST_F(ViewFrustum, WorldBoxesGoThroughTheRenderersViewMatrix) {
  // Camera at (5, 0, 5) looking along +z: right is -x.
  const Vector4 forward{0, 0, 1, 1}, up{0, 1, 0, 1}, eye{5, 0, 5, 1};
  MatrixFromDirection(&camera_.Local(), &forward, &up, &eye);
  camera_.UpdateView();

  OrientedBox box = Box(1);
  const Matrix44 ahead = At(5, 0, 20);
  const Matrix44 behind = At(5, 0, -20);
  EXPECT_EQ(IsBoxInViewFrustum(&ahead, &box, &camera_), kBoxInside);
  EXPECT_EQ(IsBoxInViewFrustum(&behind, &box, &camera_), kBoxOutside);
  EXPECT_EQ(box.cachedPlane, 0u);
  // The box's own frame is ignored by the matrix form and used by the own form.
  box.frame = behind;
  EXPECT_EQ(IsBoxInViewFrustum(&ahead, &box, &camera_), kBoxInside);
  EXPECT_EQ(IsOwnBoxInViewFrustum(&box, &camera_), kBoxOutside);
}

TEST_F(ViewFrustum, WorldToScreen) {
  // The back buffer is the display's 640 by 480 pixels, with or without a
  // renderer.
  if (GetRenderer() != nullptr) {
    ASSERT_EQ(GetRenderer()->BackBufferWidth(), 640u);
    ASSERT_EQ(GetRenderer()->BackBufferHeight(), 480u);
  }
  struct Case {
    Vector4 point;
    bool visible;
    float x, y;
  };
  const Case cases[] = {
      {{10, 0, 0, 1}, true, 320, 240},    {{10, 0, 10, 1}, true, 640, 240}, {{10, 0, -5, 1}, true, 160, 240},
      {{10, 7.5f, 0, 1}, true, 320, 0},   {{0.005f, 0, 0, 1}, false, 0, 0}, {{-10, 0, 0, 1}, false, 0, 0},
      {{0.01f, 0, 0, 1}, true, 320, 240},
  };
  for (const Case& c : cases) {
    Vector4 screen{9, 9, 9, 9};
    EXPECT_EQ(WorldToScreen(&camera_, &c.point, &screen), c.visible) << c.point.x;
    if (!c.visible) continue;
    EXPECT_NEAR(screen.x, c.x, 1e-3f);
    EXPECT_NEAR(screen.y, c.y, 1e-3f);
    EXPECT_EQ(screen.z, 0.0f);
  }
  // A moved and turned camera: eye (5, 0, 5) looking along +z.
  const Vector4 forward{0, 0, 1, 1}, up{0, 1, 0, 1}, eye{5, 0, 5, 1};
  MatrixFromDirection(&camera_.world, &forward, &up, &eye);
  const Vector4 ahead{5, 0, 15, 1};
  Vector4 screen{};
  ASSERT_TRUE(WorldToScreen(&camera_, &ahead, &screen));
  EXPECT_NEAR(screen.x, 320.0f, 1e-3f);
  EXPECT_NEAR(screen.y, 240.0f, 1e-3f);
  const Vector4 to_the_right{-5, 0, 15, 1};  // right of a camera looking along +z is -x
  ASSERT_TRUE(WorldToScreen(&camera_, &to_the_right, &screen));
  EXPECT_NEAR(screen.x, 640.0f, 1e-3f);
}

}  // namespace
