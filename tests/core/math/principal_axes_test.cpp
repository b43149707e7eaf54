/*
 * Tests the Jacobi eigen solver and the functions that build on it to find the main axes of points
 * and triangles. A symmetric matrix goes in; eigenvectors come out as the rows of a matrix, with
 * the eigenvalues in the matching components of a vector. Expected results are either worked by
 * hand or checked through properties such as A v = lambda v, since the sign and order of
 * eigenvectors are not fixed in general. The projection tests cover the extents of points along
 * such axes.
 */
#include "core/math/principal_axes.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/math/matrix_ops.h"

namespace {

Matrix44 Symmetric(float a00, float a01, float a02, float a11, float a12, float a22) {
  Matrix44 m = *GetNullMatrix();
  m.At(0, 0) = a00;
  m.At(0, 1) = a01;
  m.At(0, 2) = a02;
  m.At(1, 1) = a11;
  m.At(1, 2) = a12;
  m.At(2, 2) = a22;
  // The lower triangle is never read.
  m.At(1, 0) = 99.0f;
  m.At(2, 0) = -99.0f;
  m.At(2, 1) = 42.0f;
  return m;
}

// Expands along the first row. For orthonormal rows the result is +1 when they form a right-handed
// set and -1 when they are mirrored.
float Det3(const Matrix44& m) {
  return m.At(0, 0) * (m.At(1, 1) * m.At(2, 2) - m.At(1, 2) * m.At(2, 1)) -
         m.At(0, 1) * (m.At(1, 0) * m.At(2, 2) - m.At(1, 2) * m.At(2, 0)) +
         m.At(0, 2) * (m.At(1, 0) * m.At(2, 1) - m.At(1, 1) * m.At(2, 0));
}

TEST(PrincipalAxes, JacobiRotate) {
  Matrix44 m = *GetNullMatrix();
  m.At(0, 2) = 2.0f;
  m.At(1, 2) = 3.0f;
  // With s = 0.5 and tau = 0.25 the entries become 0.25 and 3.625. Both are computed from the old
  // pair, so the function must read 2 and 3 before it writes either.
  JacobiRotate(&m, 0, 2, 1, 2, 0.5f, 0.25f);
  EXPECT_FLOAT_EQ(m.At(0, 2), 2.0f - 0.5f * (3.0f + 2.0f * 0.25f));
  EXPECT_FLOAT_EQ(m.At(1, 2), 3.0f + 0.5f * (2.0f - 3.0f * 0.25f));
}

TEST(PrincipalAxes, DiagonalMatrixConvergesAtOnce) {
  const Matrix44 m = Symmetric(5, 0, 0, -2, 0, 7);
  Matrix44 axes;
  Vector4 eigen{};
  JacobiEigen3(&m, &axes, &eigen);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(axes.m[i], Mat4Identity()->m[i]);
  // The eigenvalues keep their diagonal places and are not sorted by size.
  EXPECT_EQ(eigen.x, 5.0f);
  EXPECT_EQ(eigen.y, -2.0f);
  EXPECT_EQ(eigen.z, 7.0f);
  EXPECT_EQ(eigen.w, 1.0f);
}

TEST(PrincipalAxes, WorkedExample) {
  const Matrix44 m = Symmetric(2, 1, 0, 2, 0, 3);
  Matrix44 axes;
  Vector4 eigen{};
  JacobiEigen3(&m, &axes, &eigen);
  // The upper-left block has 2 on its diagonal and 1 beside it, which gives 2 - 1 = 1 and 2 + 1 =
  // 3; the separate z entry stays 3.
  EXPECT_NEAR(eigen.x, 1.0f, 1e-6f);
  EXPECT_NEAR(eigen.y, 3.0f, 1e-6f);
  EXPECT_NEAR(eigen.z, 3.0f, 1e-6f);
  const float h = std::sqrt(0.5f);
  const float expected[3][3] = {{h, -h, 0}, {h, h, 0}, {0, 0, 1}};
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(axes.At(r, c), expected[r][c], 1e-6f) << r << "," << c;
    EXPECT_EQ(axes.At(r, 3), 0.0f);
  }
  EXPECT_EQ(axes.At(3, 3), 1.0f);
  EXPECT_NEAR(Det3(axes), 1.0f, 1e-5f);
}

TEST(PrincipalAxes, GeneralMatrixGivesRightHandedEigenvectors) {
  const Matrix44 m = Symmetric(4, 1, -2, 3, 0.5f, 6);
  Matrix44 axes = m;
  Vector4 eigen{};
  // Input and output are the same matrix, so the solver must finish reading before it stores the
  // axes.
  JacobiEigen3(&axes, &axes, &eigen);  // in place
  EXPECT_NEAR(Det3(axes), 1.0f, 1e-5f);
  // Written out in full because Symmetric leaves junk in the lower triangle, which the product
  // below would pick up.
  const float full[3][3] = {{4, 1, -2}, {1, 3, 0.5f}, {-2, 0.5f, 6}};
  const float lambda[3] = {eigen.x, eigen.y, eigen.z};
  for (int i = 0; i < 3; ++i) {
    for (int r = 0; r < 3; ++r) {  // A v = lambda v
      float av = 0;
      for (int c = 0; c < 3; ++c) av += full[r][c] * axes.At(i, c);
      EXPECT_NEAR(av, lambda[i] * axes.At(i, r), 1e-4f);
    }
  }
  // The eigenvalues must add up to the trace, 4 + 3 + 6 = 13.
  EXPECT_NEAR(eigen.x + eigen.y + eigen.z, 13.0f, 1e-4f);
}

TEST(PrincipalAxes, MinMaxRatio) {
  EXPECT_EQ(MinMaxRatio(0, 0), 0.0f);
  // The smaller magnitude is divided by the larger, whatever the signs or the order of the
  // arguments.
  EXPECT_EQ(MinMaxRatio(2, -4), 0.5f);
  EXPECT_EQ(MinMaxRatio(-4, 2), 0.5f);
  // The plain quotient would be 0.5, but values this small are treated as zero.
  EXPECT_EQ(MinMaxRatio(1e-13f, 5e-14f), 0.0f);
  EXPECT_FLOAT_EQ(MinMaxRatio(3, 3), 1.0f);
}

TEST(PrincipalAxes, PointCovariance) {
  // Points spread along the diagonal x = y: the largest eigenvalue's axis is
  // (1, 1, 0) / sqrt 2; scaling x by 2 turns it toward x.
  const float points[][4] = {{-2, -2, 0, 0}, {2, 2, 0, 0}, {-1, -1, 0, 0}, {1, 1, 0, 0}, {0.3f, -0.3f, 0, 0}};
  const Vector4 unit{1, 1, 1, 1};
  Matrix44 axes;
  Vector4 eigen{};
  // Five points with a stride of 4 floats. The fifth, (0.3, -0.3), lies across the diagonal and so
  // adds nothing to the variance along it.
  PointCovarianceAxes(&points[0][0], 5, 4, &unit, &axes, &eigen);
  const float lambda[3] = {eigen.x, eigen.y, eigen.z};
  int largest = 0;
  for (int i = 1; i < 3; ++i)
    if (lambda[i] > lambda[largest]) largest = i;
  // An eigenvector may point either way along its line, so only magnitudes are compared.
  EXPECT_NEAR(std::fabs(axes.At(largest, 0)), std::sqrt(0.5f), 1e-4f);
  EXPECT_NEAR(std::fabs(axes.At(largest, 1)), std::sqrt(0.5f), 1e-4f);
  // Variance along the diagonal: (8 + 8 + 2 + 2 + 0) / 5 = 4 (mean 0).
  EXPECT_NEAR(lambda[largest], 4.0f, 1e-4f);

  // Doubling x moves the spread from direction (1, 1) to (2, 1), so the x component must now
  // dominate.
  const Vector4 stretch{2, 1, 1, 1};
  PointCovarianceAxes(&points[0][0], 5, 4, &stretch, &axes, &eigen);
  const float l2[3] = {eigen.x, eigen.y, eigen.z};
  largest = 0;
  for (int i = 1; i < 3; ++i)
    if (l2[i] > l2[largest]) largest = i;
  EXPECT_GT(std::fabs(axes.At(largest, 0)), std::fabs(axes.At(largest, 1)));

  // No points: identity axes and zero eigenvalues.
  PointCovarianceAxes(&points[0][0], 0, 4, &unit, &axes, &eigen);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(axes.m[i], Mat4Identity()->m[i]);
  EXPECT_EQ(eigen.x, 0.0f);
  EXPECT_EQ(eigen.w, 1.0f);
}

TEST(PrincipalAxes, TinyTrianglesGiveIdentityAxes) {
  const float vertices[] = {0, 0, 0, 0.001f, 0, 0, 0, 0.001f, 0, 5, 5, 5, 5.002f, 5, 5, 5, 5.002f, 5};
  const uint32_t indices[] = {0, 1, 2, 3, 4, 5};
  const Vector4 unit{1, 1, 1, 1};
  Matrix44 axes;
  Vector4 eigen{};
  // The two triangles lie far apart, yet the eigenvalues are zero: each is too small to count, and
  // the distance between them adds nothing either.
  TriangleCovarianceAxes(vertices, 3, indices, 2, &unit, &axes, &eigen);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(axes.m[i], Mat4Identity()->m[i]);
  EXPECT_EQ(eigen.x, 0.0f);
  EXPECT_EQ(eigen.y, 0.0f);
  EXPECT_EQ(eigen.z, 0.0f);
}

TEST(PrincipalAxes, Projections) {
  // The fourth float of each point is 9, more than any real coordinate, so a wrong stride would
  // show in the maxima.
  const float points[] = {1, 2, 3, 9, -4, 0, 1, 9, 2, -1, 0, 9};
  Vector4 lo{}, hi{};
  ProjectPointsOnAxes(Mat4Identity(), points, 3, 4, &lo, &hi);
  EXPECT_EQ(lo.x, -4.0f);
  EXPECT_EQ(lo.y, -1.0f);
  EXPECT_EQ(lo.z, 0.0f);
  EXPECT_EQ(hi.x, 2.0f);
  EXPECT_EQ(hi.y, 2.0f);
  EXPECT_EQ(hi.z, 3.0f);
  // Row 3 is not subtracted.
  Matrix44 moved = *Mat4Identity();
  moved.m[12] = 100.0f;
  ProjectPointsOnAxes(&moved, points, 3, 4, &lo, &hi);
  EXPECT_EQ(lo.x, -4.0f);
  // Vertex 2 is listed twice and vertex 1, which holds the -4, is left out, so the minimum x rises
  // to 1.
  const uint32_t indices[] = {2, 2, 0};
  ProjectIndexedPointsOnAxes(Mat4Identity(), points, 4, indices, 3, &lo, &hi);
  EXPECT_EQ(lo.x, 1.0f);
  EXPECT_EQ(hi.x, 2.0f);
  ProjectPointsOnAxes(Mat4Identity(), points, 0, 4, &lo, &hi);
  // Without points the range stays inverted, with lo above hi, which tells it apart from a real
  // extent.
  EXPECT_EQ(lo.x, 1e10f);
  EXPECT_EQ(hi.z, -1e10f);
}

}  // namespace
