#include "core/math/box_fitting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "core/math/matrix_ops.h"

namespace {

struct Vertex {
  float p[3];
  float uv[2];
};

// The eight corners of a box of half extents e, turned by `frame`.
std::vector<Vertex> Corners(const Matrix44& frame, float ex, float ey, float ez) {
  std::vector<Vertex> out;
  for (int i = 0; i < 8; ++i) {
    const Vector4 local{(i & 1) ? ex : -ex, (i & 2) ? ey : -ey, (i & 4) ? ez : -ez, 1};
    Vector4 w{};
    Mat4RotateVector(&w, &frame, &local);
    out.push_back(Vertex{{w.x, w.y, w.z}, {0, 0}});
  }
  return out;
}

std::array<float, 3> Sorted(const Vector3& v) {
  std::array<float, 3> a = {v.x, v.y, v.z};
  std::sort(a.begin(), a.end());
  return a;
}

TEST(BoxFitting, SuppliedAxes) {
  const Vertex points[] = {{{0, 0, 0}, {7, 7}}, {{2, 4, 6}, {7, 7}}};
  OrientedBox box{};
  box.centreOffset = Vector3{5, 5, 5};
  box.cachedPlane = 3;
  FitBoxToPoints(&box, points, 2, sizeof(Vertex), Mat4Identity());
  EXPECT_FLOAT_EQ(box.frame.m[12], 1.0f);
  EXPECT_FLOAT_EQ(box.frame.m[13], 2.0f);
  EXPECT_FLOAT_EQ(box.frame.m[14], 3.0f);
  EXPECT_EQ(box.frame.m[15], 1.0f);
  EXPECT_FLOAT_EQ(box.halfExtents.x, 1.002f);
  EXPECT_FLOAT_EQ(box.halfExtents.y, 2.002f);
  EXPECT_FLOAT_EQ(box.halfExtents.z, 3.002f);
  EXPECT_FLOAT_EQ(box.radius, std::sqrt(1.002f * 1.002f + 2.002f * 2.002f + 3.002f * 3.002f));
  // Left as they were.
  EXPECT_EQ(box.centreOffset.x, 5.0f);
  EXPECT_EQ(box.cachedPlane, 3u);
}

TEST(BoxFitting, PrincipalAxesOfATurnedBox) {
  Matrix44 frame;
  Mat4FromYaw(&frame, 0.5f);
  Matrix44 pitch;
  pitch.RotationA(0.3f);
  MatrixMultiply(&frame, &frame, &pitch);
  frame.m[12] = 10.0f;
  frame.m[13] = -3.0f;
  frame.m[14] = 4.0f;
  const std::vector<Vertex> corners = Corners(frame, 4.0f, 1.0f, 0.25f);
  OrientedBox box{};
  FitBoxToPoints(&box, corners.data(), 8, sizeof(Vertex), nullptr);
  const std::array<float, 3> e = Sorted(box.halfExtents);
  EXPECT_NEAR(e[0], 0.252f, 1e-4f);
  EXPECT_NEAR(e[1], 1.002f, 1e-4f);
  EXPECT_NEAR(e[2], 4.002f, 1e-4f);
  EXPECT_NEAR(box.frame.m[12], 10.0f, 1e-4f);
  EXPECT_NEAR(box.frame.m[13], -3.0f, 1e-4f);
  EXPECT_NEAR(box.frame.m[14], 4.0f, 1e-4f);
  // The longest axis is the box's own x axis (up to sign).
  int longest = box.halfExtents.x > box.halfExtents.y ? 0 : 1;
  if (box.halfExtents.z > (&box.halfExtents.x)[longest]) longest = 2;
  const float along = box.frame.At(longest, 0) * frame.At(0, 0) + box.frame.At(longest, 1) * frame.At(0, 1) +
                      box.frame.At(longest, 2) * frame.At(0, 2);
  EXPECT_NEAR(std::fabs(along), 1.0f, 1e-4f);
}

TEST(BoxFitting, NearEqualEigenvaluesAreRefitted) {
  // A cube: every eigenvalue pair is within a factor of 2, so the points are
  // stretched until they separate; the fitted box is still the cube.
  const std::vector<Vertex> corners = Corners(*Mat4Identity(), 1.0f, 1.0f, 1.0f);
  OrientedBox box{};
  FitBoxToPoints(&box, corners.data(), 8, sizeof(Vertex), nullptr);
  const std::array<float, 3> e = Sorted(box.halfExtents);
  for (float v : e) EXPECT_NEAR(v, 1.002f, 1e-5f);
  for (int i = 12; i < 15; ++i) EXPECT_NEAR(box.frame.m[i], 0.0f, 1e-6f);
}

TEST(BoxFitting, TriangleMesh) {
  Matrix44 frame;
  Mat4FromYaw(&frame, -0.7f);
  frame.m[12] = 1.0f;
  frame.m[14] = 2.0f;
  const std::vector<Vertex> v = Corners(frame, 3.0f, 0.5f, 1.5f);
  // The twelve triangles of the box's six faces.
  const uint32_t indices[] = {0, 1, 3, 0, 3, 2, 4, 6, 7, 4, 7, 5, 0, 4, 5, 0, 5, 1,
                              2, 3, 7, 2, 7, 6, 0, 2, 6, 0, 6, 4, 1, 5, 7, 1, 7, 3};
  OrientedBox box{};
  FitBoxToTriangles(&box, v.data(), sizeof(Vertex), indices, 12, nullptr);
  const std::array<float, 3> e = Sorted(box.halfExtents);
  EXPECT_NEAR(e[0], 0.502f, 1e-4f);
  EXPECT_NEAR(e[1], 1.502f, 1e-4f);
  EXPECT_NEAR(e[2], 3.002f, 1e-4f);
  EXPECT_NEAR(box.frame.m[12], 1.0f, 1e-4f);
  EXPECT_NEAR(box.frame.m[14], 2.0f, 1e-4f);

  // With supplied axes the mesh's indexed vertices are projected on them.
  FitBoxToTriangles(&box, v.data(), sizeof(Vertex), indices, 12, &frame);
  EXPECT_NEAR(box.halfExtents.x, 3.002f, 1e-4f);
  EXPECT_NEAR(box.halfExtents.y, 0.502f, 1e-4f);
  // Projections do not subtract row 3, and the projected middle is added to
  // the supplied row 3: a supplied translation T ends up counted twice.
  EXPECT_NEAR(box.frame.m[12], 2.0f, 1e-4f);
  EXPECT_NEAR(box.frame.m[14], 4.0f, 1e-4f);
}

}  // namespace
