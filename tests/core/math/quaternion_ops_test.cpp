/*
 * Tests quaternion rotation, conversion to and from matrices, slerp and normalising. Inputs come
 * mainly from AxisAngle, and results are checked against the matrix functions or against angles
 * worked out by hand. Since q and -q stand for the same rotation, the tests allow for either sign
 * where the conversion may choose one, and insist on the sign where slerp's behaviour depends on
 * it.
 */
#include "core/math/quaternion_ops.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/math/matrix_ops.h"

namespace {

void ExpectQuat(const Quaternion& q, float x, float y, float z, float w, float tol = 1e-6f) {
  EXPECT_NEAR(q.x, x, tol);
  EXPECT_NEAR(q.y, y, tol);
  EXPECT_NEAR(q.z, z, tol);
  EXPECT_NEAR(q.w, w, tol);
}

// The axis must have unit length, or the result is not a unit quaternion. Half the angle is used,
// so a half turn gives w = 0.
Quaternion AxisAngle(float x, float y, float z, float angle) {
  const float s = std::sin(angle * 0.5f);
  return Quaternion{x * s, y * s, z * s, std::cos(angle * 0.5f)};
}

TEST(QuaternionOps, RotationAgreesWithMatrixForm) {
  const Quaternion qs[] = {AxisAngle(0, 0, 1, 0.8f), AxisAngle(0, 1, 0, -2.0f),
                           AxisAngle(0.6f, 0, 0.8f, 2.5f)};
  const Vector4 v{0.3f, -1.2f, 2.0f, 1.0f};
  for (const Quaternion& q : qs) {
    Vector4 by_quat{};
    QuatRotateVector(&by_quat, &q, &v);
    Matrix44 m;
    const Vector4 zero{0, 0, 0, 1};
    MatrixFromQuaternion(&m, &q, &zero);
    Vector4 by_matrix{};
    Mat4RotateVector(&by_matrix, &m, &v);
    EXPECT_NEAR(by_quat.x, by_matrix.x, 1e-5f);
    EXPECT_NEAR(by_quat.y, by_matrix.y, 1e-5f);
    EXPECT_NEAR(by_quat.z, by_matrix.z, 1e-5f);
  }
  // A quarter turn about z takes +x to +y.
  const Quaternion qz = AxisAngle(0, 0, 1, kPi / 2);
  const Vector4 x{1, 0, 0, 1};
  Vector4 out{};
  QuatRotateVector(&out, &qz, &x);
  EXPECT_NEAR(out.x, 0.0f, 1e-6f);
  EXPECT_NEAR(out.y, 1.0f, 1e-6f);
  // Translation lands in row 3 with w = 1.
  Matrix44 m;
  // The 7 in w must be ignored; the matrix gets 1 there.
  const Vector4 t{1, 2, 3, 7};
  MatrixFromQuaternion(&m, &qz, &t);
  EXPECT_EQ(m.m[12], 1.0f);
  EXPECT_EQ(m.m[14], 3.0f);
  EXPECT_EQ(m.m[15], 1.0f);
}

TEST(QuaternionOps, FromMatrixBranchesAndRoundTrip) {
  Quaternion q{};
  QuaternionFromMatrix(&q, Mat4Identity());
  ExpectQuat(q, 0, 0, 0, 1);
  // Half turn about x: trace -1, second branch with i = 0.
  Matrix44 half_x;
  half_x.RotationB(kPi);
  QuaternionFromMatrix(&q, &half_x);
  ExpectQuat(q, 1, 0, 0, 0);
  // Half turns about y and z pick i = 1 and i = 2.
  Matrix44 half_y;
  Mat4FromYaw(&half_y, kPi);
  QuaternionFromMatrix(&q, &half_y);
  // Both signs of y describe the same half turn, so the test accepts either.
  EXPECT_NEAR(std::fabs(q.y), 1.0f, 1e-6f);
  Matrix44 half_z;
  half_z.RotationA(kPi);
  QuaternionFromMatrix(&q, &half_z);
  EXPECT_NEAR(std::fabs(q.z), 1.0f, 1e-6f);

  // A rotation matrix has the trace 1 + 2 cos(angle): about 2.39 for 0.8 but -0.94 for 2.9, so the
  // samples reach the conversion on both sides of zero.
  const Quaternion samples[] = {AxisAngle(0, 0, 1, 0.8f), AxisAngle(0.6f, 0, 0.8f, 2.9f),
                                AxisAngle(0, 1, 0, -3.0f), AxisAngle(0.48f, 0.6f, 0.64f, 1.0f)};
  const Vector4 zero{0, 0, 0, 1};
  for (const Quaternion& s : samples) {
    Matrix44 m;
    MatrixFromQuaternion(&m, &s, &zero);
    QuaternionFromMatrix(&q, &m);
    // Flips the expected quaternion when the result came back as its negative, which the dot
    // product reveals.
    const float sign = (q.x * s.x + q.y * s.y + q.z * s.z + q.w * s.w) < 0 ? -1.0f : 1.0f;
    ExpectQuat(q, sign * s.x, sign * s.y, sign * s.z, sign * s.w, 2e-5f);
  }
}

TEST(QuaternionOps, SlerpRolesAndShortestArc) {
  const Quaternion a = AxisAngle(0, 1, 0, 1.0f);
  const Quaternion b = AxisAngle(0, 1, 0, 0.2f);
  Quaternion out{};
  // The weight belongs to the first operand: t = 0 gives b and t = 1 gives a.
  QuaternionSlerp(&out, &a, &b, 0.0f);
  ExpectQuat(out, b.x, b.y, b.z, b.w);
  QuaternionSlerp(&out, &a, &b, 1.0f);
  ExpectQuat(out, a.x, a.y, a.z, a.w);
  QuaternionSlerp(&out, &a, &b, 0.25f);
  // Both turn about y, so the angles blend directly: 0.2 + 0.25 * (1.0 - 0.2) = 0.4.
  const Quaternion expected = AxisAngle(0, 1, 0, 0.4f);
  ExpectQuat(out, expected.x, expected.y, expected.z, expected.w, 1e-6f);

  // The first operand is negated for the shorter arc; the second never is.
  const Quaternion neg_a{-a.x, -a.y, -a.z, -a.w};
  // Returns a even though -a was passed in, so the end point can differ in sign from the first
  // operand.
  QuaternionSlerp(&out, &neg_a, &b, 1.0f);
  ExpectQuat(out, a.x, a.y, a.z, a.w);

  // First equal to minus the second: the second for every t.
  const Quaternion neg_b{-b.x, -b.y, -b.z, -b.w};
  for (float t : {0.0f, 0.3f, 1.0f}) {
    // Once the first operand is negated the two coincide and the angle between them is zero, so a
    // plain division by its sine would fail.
    QuaternionSlerp(&out, &neg_b, &b, t);
    ExpectQuat(out, b.x, b.y, b.z, b.w);
  }
}

TEST(QuaternionOps, Normalising) {
  Quaternion q{0, 3, 0, 4};
  QuatNormalize(&q);
  ExpectQuat(q, 0, 0.6f, 0, 0.8f);
  Quaternion null_q{0, 0, 0, 0};
  // A zero quaternion has no direction; it must stay exactly zero rather than turn into NaN.
  QuatNormalize(&null_q);
  ExpectQuat(null_q, 0, 0, 0, 0, 0.0f);

  const Quaternion in{1, 2, 2, 4};  // length 5
  Quaternion out{};
  QuatNormalizePrecise(&out, &in);
  // The reciprocal of the length is rounded to float before it multiplies the components, and the
  // comparisons below are exact, so the function has to round at the same step.
  const float k = static_cast<float>(1.0 / 5.0);
  EXPECT_EQ(out.x, 1.0f * k);
  EXPECT_EQ(out.y, 2.0f * k);
  EXPECT_EQ(out.w, static_cast<float>(4.0 * static_cast<double>(k)));
}

}  // namespace
