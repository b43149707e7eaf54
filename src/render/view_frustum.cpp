#include "render/view_frustum.h"

#include <cmath>

#include "core/math/matrix_ops.h"
#include "render/renderer.h"
#include "render/renderer_view_state.h"
#include "render/vorn_camera.h"

namespace {

struct BoxInView {
  const float* b0;
  const float* b1;
  const float* b2;
  const float* c;
  const Vector3* e;
};

// -1 when both ends of the box's extent along the normal lie outside, 1 when
// it straddles the plane, 0 when it lies inside. A sign bit set counts as
// outside, so -0.0 does.
int Classify(float s, float r) {
  const bool low_out = std::signbit(s - r);
  const bool high_out = std::signbit(s + r);
  if (low_out && high_out) return kBoxOutside;
  if (low_out || high_out) return kBoxCrossing;
  return kBoxInside;
}

// Near and far planes: the normal is taken as (+-1, 0, 0) for the box's
// extent; the stored n.x and d place the centre.
int DepthPlaneTest(const Plane& p, const BoxInView& b) {
  const float s = p.x * b.c[0] + p.w;
  const float r = std::fabs(b.b0[0]) * b.e->x + std::fabs(b.b1[0]) * b.e->y + std::fabs(b.b2[0]) * b.e->z;
  return Classify(s, r);
}

// Side planes through the eye: n.x and n.z.
int SidePlaneTest(const Plane& p, const BoxInView& b) {
  const float s = p.x * b.c[0] + p.z * b.c[2];
  const float r = std::fabs(p.x * b.b0[0] + p.z * b.b0[2]) * b.e->x +
                  std::fabs(p.x * b.b1[0] + p.z * b.b1[2]) * b.e->y +
                  std::fabs(p.x * b.b2[0] + p.z * b.b2[2]) * b.e->z;
  return Classify(s, r);
}

// Top and bottom planes through the eye: n.x and n.y.
int HeightPlaneTest(const Plane& p, const BoxInView& b) {
  const float s = p.x * b.c[0] + p.y * b.c[1];
  const float r = std::fabs(p.x * b.b0[0] + p.y * b.b0[1]) * b.e->x +
                  std::fabs(p.x * b.b1[0] + p.y * b.b1[1]) * b.e->y +
                  std::fabs(p.x * b.b2[0] + p.y * b.b2[1]) * b.e->z;
  return Classify(s, r);
}

int TestNear(const VornCamera* c, const BoxInView& b) { return DepthPlaneTest(c->frustum[5], b); }
int TestFar(const VornCamera* c, const BoxInView& b) { return DepthPlaneTest(c->frustum[4], b); }
int TestSide0(const VornCamera* c, const BoxInView& b) { return SidePlaneTest(c->frustum[0], b); }
int TestSide1(const VornCamera* c, const BoxInView& b) { return SidePlaneTest(c->frustum[1], b); }
int TestHeight3(const VornCamera* c, const BoxInView& b) { return HeightPlaneTest(c->frustum[3], b); }
int TestHeight2(const VornCamera* c, const BoxInView& b) { return HeightPlaneTest(c->frustum[2], b); }

using PlaneTest = int (*)(const VornCamera*, const BoxInView&);
constexpr PlaneTest kPlaneTests[kPlaneTestCount] = {TestNear,  TestFar,     TestSide0,
                                                    TestSide1, TestHeight3, TestHeight2};

// Row k: k, k+1, ..., 5, 0, ..., k-1.
constexpr int kTestOrder[kPlaneTestCount][kPlaneTestCount] = {
    {0, 1, 2, 3, 4, 5}, {1, 2, 3, 4, 5, 0}, {2, 3, 4, 5, 0, 1},
    {3, 4, 5, 0, 1, 2}, {4, 5, 0, 1, 2, 3}, {5, 0, 1, 2, 3, 4},
};

}  // namespace

int BoxFrustumTest(OrientedBox* box, const VornCamera* camera, const Matrix44* boxToView) {
  const BoxInView b{boxToView->Row(0), boxToView->Row(1), boxToView->Row(2), boxToView->Row(3),
                    &box->halfExtents};
  // A cached plane outside 0..5 (a box record never set up) starts at 0.
  const uint32_t row = box->cachedPlane < kPlaneTestCount ? box->cachedPlane : 0;
  int accumulator = 0;
  for (int test : kTestOrder[row]) {
    accumulator |= kPlaneTests[test](camera, b);
    if (accumulator == kBoxOutside) {
      box->cachedPlane = static_cast<uint32_t>(test);
      return kBoxOutside;
    }
  }
  return accumulator;
}

int IsBoxInViewFrustum(const Matrix44* matrix, OrientedBox* box, const VornCamera* camera) {
  Matrix44 box_to_view;
  MatrixMultiply(&box_to_view, matrix, &CurrentRendererView().viewMatrix);
  return BoxFrustumTest(box, camera, &box_to_view);
}

int IsOwnBoxInViewFrustum(OrientedBox* box, const VornCamera* camera) {
  const Matrix44 frame = box->frame;
  return IsBoxInViewFrustum(&frame, box, camera);
}

bool WorldToScreen(const VornCamera* camera, const Vector4* point, Vector4* screen) {
  const Matrix44* projection = camera->GetProjection();
  const Matrix44& world = camera->world;
  const float dx = point->x - world.m[12];
  const float dy = point->y - world.m[13];
  const float dz = point->z - world.m[14];
  const float depth = dx * world.m[0] + dy * world.m[1] + dz * world.m[2];
  const float up = dx * world.m[4] + dy * world.m[5] + dz * world.m[6];
  const float right = dx * world.m[8] + dy * world.m[9] + dz * world.m[10];
  if (0.01f > depth) return false;
  const float sx = projection->m[8] * right / depth;
  const float sy = projection->m[5] * up / depth;
  // The renderer's back-buffer size; the display's size before a renderer
  // exists.
  const CRenderer* renderer = GetRenderer();
  const float w =
      static_cast<float>(renderer != nullptr ? renderer->BackBufferWidth() : platform::kDisplayWidth);
  const float h =
      static_cast<float>(renderer != nullptr ? renderer->BackBufferHeight() : platform::kDisplayHeight);
  screen->x = w * (sx + 1.0f) * 0.5f;
  screen->y = h * (0.5f - 0.5f * sy);
  screen->z = 0.0f;
  return true;
}
