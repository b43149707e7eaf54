/*
 * Checks conversions from matrices and quaternions on inputs small enough to work out by hand. The
 * matrix tests start from Identity() and overwrite cells through At(row, column), element row * 4
 * + column, so rows 0 to 2 hold the x, y and z axes.
 */
#include "world/shared_rotations.h"

#include <gtest/gtest.h>

namespace {

Matrix44 Identity() {
  Matrix44 m{};
  m.m[0] = m.m[5] = m.m[10] = m.m[15] = 1.0f;
  return m;
}

TEST(SharedRotationsTest, MatrixToEulerOfTheIdentityAndAPole) {
  const EulerAngles zero = MatrixToEuler(Identity());
  EXPECT_EQ(zero.a, 0.0f);
  EXPECT_EQ(zero.b, 0.0f);
  EXPECT_EQ(zero.c, 0.0f);

  // At a pole two of the three turns share one axis, so c is given as 0 and a carries what is
  // left.
  Matrix44 pole = Identity();
  pole.At(1, 0) = 1.0f;
  pole.At(1, 1) = 0.0f;
  pole.At(0, 1) = -1.0f;
  pole.At(0, 0) = 0.0f;
  const EulerAngles e = MatrixToEuler(pole);
  EXPECT_FLOAT_EQ(e.b, -3.14159265f / 2.0f);
  EXPECT_EQ(e.c, 0.0f);
  EXPECT_FLOAT_EQ(e.a, 0.0f);  // atan2(-0, 1)

  Matrix44 other = pole;
  other.At(1, 0) = -1.0f;
  const EulerAngles f = MatrixToEuler(other);
  EXPECT_FLOAT_EQ(f.b, 3.14159265f / 2.0f);
  EXPECT_EQ(f.c, 0.0f);
}

TEST(SharedRotationsTest, MatrixToEulerGivesTheTurnAboutTheVerticalAxis) {
  // Rows of a turn by 0.5 about y: x = (c, 0, -s), z = (s, 0, c).
  const float c = 0.87758256f, s = 0.47942554f;
  Matrix44 m = Identity();
  m.At(0, 0) = c;
  m.At(0, 2) = -s;
  m.At(2, 0) = s;
  m.At(2, 2) = c;
  const EulerAngles e = MatrixToEuler(m);
  EXPECT_NEAR(e.a, 0.5f, 1e-6f);
  EXPECT_EQ(e.b, -0.0f);
  EXPECT_EQ(e.c, 0.0f);
}

TEST(SharedRotationsTest, OrthonormaliseKeepsXAndTheXZPlane) {
  // x = (2, 0, 0) shrinks to unit length and z = (1, 0, 1) loses its part along x, leaving (0, 0,
  // 1). The 7 in y's fourth cell is cleared, while the 3 and the 9 stay.
  Matrix44 m = Identity();
  m.At(0, 0) = 2.0f;
  m.At(1, 0) = 5.0f;  // y is rebuilt
  m.At(1, 3) = 7.0f;
  m.At(2, 0) = 1.0f;
  m.At(2, 2) = 1.0f;
  m.At(0, 3) = 3.0f;
  m.At(3, 0) = 9.0f;
  const Matrix44 copy = OrthonormaliseMatrix(m);
  const float expected[16] = {1, 0, 0, 3, 0, 1, 0, 0, 0, 0, 1, 0, 9, 0, 0, 1};
  for (int i = 0; i < 16; ++i) {
    EXPECT_FLOAT_EQ(m.m[i], expected[i]) << i;
    EXPECT_EQ(copy.m[i], m.m[i]) << i;
  }
}

TEST(SharedRotationsTest, QuaternionToAxisPointsSoTheTurnIsAtMostHalfARound) {
  // A negative w means more than half a round, so the axis is flipped: z of 0.5 gives -1.
  const Vector3 a = QuaternionToAxis(Quaternion{0.0f, 0.0f, 0.5f, -0.5f});
  EXPECT_EQ(a.x, -0.0f);
  EXPECT_EQ(a.y, -0.0f);
  EXPECT_EQ(a.z, -1.0f);
  const Vector3 b = QuaternionToAxis(Quaternion{3.0f, 4.0f, 0.0f, 0.5f});
  EXPECT_FLOAT_EQ(b.x, 0.6f);
  EXPECT_FLOAT_EQ(b.y, 0.8f);
  EXPECT_EQ(b.z, 0.0f);
}

}  // namespace
