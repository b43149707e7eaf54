/*
 * Checks the small vector helpers: sums, products, lengths, normalising, rotation about y, planes,
 * bounds and distance relaxing. Much of it pins down conventions that a caller cannot guess, such
 * as operand order, the sign of a rotation and what happens to w. Null vectors and coincident
 * points must give a defined result instead of a division by zero.
 */
#include "core/math/vector_ops.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

Vector4 VectorOpsV(float x, float y, float z, float w = 1.0f) { return Vector4{x, y, z, w}; }

// Leaves w out, so tests that care about w check it on its own.
void ExpectVec(const Vector4& v, float x, float y, float z, float tol = 1e-6f) {
  EXPECT_NEAR(v.x, x, tol);
  EXPECT_NEAR(v.y, y, tol);
  EXPECT_NEAR(v.z, z, tol);
}

TEST(VectorOps, SumDifferenceAndProductOperandOrderAndW) {
  // The inputs carry w = 7 and 9, so an output w of 1 can be neither a copy nor a sum.
  const Vector4 a = VectorOpsV(1, 2, 3, 7);
  const Vector4 b = VectorOpsV(10, 20, 30, 9);
  Vector4 out{};
  Vec3AddPoint(&out, &a, &b);
  ExpectVec(out, 11, 22, 33);
  EXPECT_EQ(out.w, 1.0f);
  AddPointVector(&out, &a, &b);
  ExpectVec(out, 11, 22, 33);
  // Difference is the second operand minus the first.
  Vec3SubPoint(&out, &a, &b);
  ExpectVec(out, 9, 18, 27);
  EXPECT_EQ(out.w, 1.0f);
  Vec3SubtractPoint(&out, &a, &b);
  ExpectVec(out, 9, 18, 27);
  // Vector product is the second operand crossed with the first.
  const Vector4 x = VectorOpsV(1, 0, 0, 0);
  const Vector4 y = VectorOpsV(0, 1, 0, 0);
  // x cross y would be +z. The swapped order gives -z, and exchanging the arguments would turn
  // normals around.
  Vec3VectorProduct(&out, &x, &y);
  ExpectVec(out, 0, 0, -1);
  EXPECT_EQ(out.w, 1.0f);
}

TEST(VectorOps, LengthsAndComparisons) {
  const Vector4 v = VectorOpsV(3, 4, 0);
  EXPECT_FLOAT_EQ(Vec3Length(&v), 5.0f);
  const Vector3 v3{0, 3, 4};
  EXPECT_FLOAT_EQ(Vec3Length(&v3), 5.0f);
  const Vector4 a = VectorOpsV(1, 1, 1);
  const Vector4 b = VectorOpsV(4, 5, 1);
  EXPECT_FLOAT_EQ(Vec3Distance(&a, &b), 5.0f);
  // Strict: |v| exactly r is not below r.
  EXPECT_FALSE(Vec3LengthBelow(&v, 5.0f));
  EXPECT_TRUE(Vec3LengthBelow(&v, 5.0001f));
  EXPECT_FALSE(Vec3LengthBelow(&v, 4.9999f));

  struct Case {
    Vector4 a, b;
    float tol;
    bool equal;
  };
  // The tolerance holds for each axis separately and includes the limit. The first row differs by
  // a length of about 0.87, above 0.5, and still counts as equal.
  const Case cases[] = {
      {VectorOpsV(0, 0, 0), VectorOpsV(0.5f, 0.5f, 0.5f), 0.5f, true},  // every difference equal to tol
      {VectorOpsV(0, 0, 0), VectorOpsV(-0.5f, 0.5f, -0.5f), 0.5f, true}, {VectorOpsV(0, 0, 0), VectorOpsV(0.75f, 0, 0), 0.5f, false},
      {VectorOpsV(0, 0, 0), VectorOpsV(0, 0.75f, 0), 0.5f, false},       {VectorOpsV(0, 0, 0), VectorOpsV(0, 0, -0.75f), 0.5f, false},
  };
  for (const Case& c : cases) EXPECT_EQ(Vec3NearlyEqual(&c.a, &c.b, c.tol), c.equal);
}

TEST(VectorOps, NormalisingAndNullVectors) {
  Vector4 out = VectorOpsV(9, 9, 9, 5);
  const Vector4 zero = VectorOpsV(0, 0, 0);
  Vec3Normalize(&out, &zero);
  ExpectVec(out, 0, 0, 0);
  const Vector4 v = VectorOpsV(0, 3, 4, 2);
  Vec3UnitVector(&out, &v);
  ExpectVec(out, 0, 0.6f, 0.8f);
  // This form passes on the w of its input.
  EXPECT_EQ(out.w, 2.0f);
  // A tiny vector is still divided by its tiny length.
  const Vector4 tiny = VectorOpsV(1e-15f, 0, 0);
  // The square of 1e-15 is 1e-30, which a float still holds, so the length does not vanish and no
  // small threshold may treat this vector as null.
  Vec3Normalize(&out, &tiny);
  ExpectVec(out, 1, 0, 0);

  Vector4 in_place = VectorOpsV(0, 0, -2);
  Vec3NormalizeInPlace(&in_place);
  ExpectVec(in_place, 0, 0, -1);
  Vector3 null3{0, 0, 0};
  Vec3NormalizeInPlace(&null3);
  EXPECT_EQ(null3.x, 0.0f);

  const Vector4 up = VectorOpsV(0, 5, 0);
  Vec3FlatUnitVector(&out, &up);
  ExpectVec(out, 0, 0, 0);
  const Vector4 slope = VectorOpsV(3, 7, 4);
  // Height is dropped before the length is taken: (3, 0, 4) has length 5. A vertical vector has
  // nothing left and gives zero.
  Vec3FlatUnitVector(&out, &slope);
  ExpectVec(out, 0.6f, 0, 0.8f);

  Vector4 scaled = VectorOpsV(3, 10, 4);
  // Here the height is kept and scaled along: each component is divided by the horizontal length
  // 5, so 10 becomes 2. Without a horizontal part the whole vector is cleared, height included.
  Vec3ScaleToUnitHorizontal(&scaled);
  ExpectVec(scaled, 0.6f, 2.0f, 0.8f);
  Vector4 vertical = VectorOpsV(0, 10, 0);
  Vec3ScaleToUnitHorizontal(&vertical);
  ExpectVec(vertical, 0, 0, 0);
}

TEST(VectorOps, YawTurnsForwardTowardMinusZ) {
  const float angles[] = {0.0f, 0.5f, kPi / 2, 2.0f, -1.0f};
  for (float a : angles) {
    // The y of 3 must come through unchanged. A positive angle moves +x toward -z, and +z toward
    // +x.
    Vector4 v = VectorOpsV(1, 3, 0);
    Vec3RotateY(&v, a);
    ExpectVec(v, std::cos(a), 3, -std::sin(a));
  }
  Vector4 right = VectorOpsV(0, 0, 1);
  Vec3RotateY(&right, kPi / 2);
  ExpectVec(right, 1, 0, 0);
}

TEST(VectorOps, PlaneFromPoints) {
  // n = (b - c) x (a - c): (1, 0, -1) x (0, 0, -1) = (0, 1, 0).
  const Vector4 a = VectorOpsV(0, 2, 0);
  const Vector4 b = VectorOpsV(1, 2, 0);
  const Vector4 c = VectorOpsV(0, 2, 1);
  Plane p{};
  PlaneFromPoints(&p, &a, &b, &c);
  ExpectVec(p, 0, 1, 0);
  // w is minus the normal dotted with a point of the plane: -(1 x 2) = -2. Swapping two points
  // flips the normal and w together, so the winding decides the front side.
  EXPECT_FLOAT_EQ(p.w, -2.0f);
  PlaneFromPoints(&p, &a, &c, &b);
  ExpectVec(p, 0, -1, 0);
  EXPECT_FLOAT_EQ(p.w, 2.0f);
  // Collinear points give the null plane.
  const Vector4 d = VectorOpsV(2, 2, 0);
  PlaneFromPoints(&p, &a, &b, &d);
  EXPECT_EQ(p.x, 0.0f);
  EXPECT_EQ(p.y, 0.0f);
  EXPECT_EQ(p.z, 0.0f);
  EXPECT_EQ(p.w, 0.0f);
}

TEST(VectorOps, PointBoundsWalksByteStride) {
  struct Vertex {
    float position[3];
    float uv[2];
  };
  // The uv values of 9 and -9 lie outside the bounds of the positions. A wrong stride would read
  // them as coordinates and widen the box.
  const Vertex vertices[] = {{{1, 5, -2}, {0, 0}}, {{-3, 6, 0}, {9, 9}}, {{2, -1, 4}, {-9, -9}}};
  Vector4 lo{};
  Vector4 hi{};
  PointBounds(&lo, &hi, vertices, 3, sizeof(Vertex));
  ExpectVec(lo, -3, -1, -2);
  ExpectVec(hi, 2, 6, 4);
  // The outputs still hold the larger box of the call before, so this also shows that they are
  // started afresh and not extended.
  PointBounds(&lo, &hi, vertices, 1, sizeof(Vertex));
  ExpectVec(lo, 1, 5, -2);
  ExpectVec(hi, 1, 5, -2);
}

TEST(VectorOps, EstimateFormsAreExactAndGuarded) {
  Vector4 v = VectorOpsV(0, 3, 4);
  Vec3NormalizeEstimate(&v);
  // Compared exactly: the result must be the component times the reciprocal of the length, since
  // dividing directly may round differently.
  EXPECT_EQ(v.y, 3.0f * (1.0f / 5.0f));
  EXPECT_EQ(v.z, 4.0f * (1.0f / 5.0f));
  Vector4 zero = VectorOpsV(0, 0, 0);
  Vec3NormalizeEstimate(&zero);
  ExpectVec(zero, 0, 0, 0);

  // Length 4 relaxed toward 2: each end moves by half the error.
  Vector4 a = VectorOpsV(0, 0, 0);
  Vector4 b = VectorOpsV(4, 0, 0);
  // The error is 4 - 2 = 2, so each end moves 1 toward the other.
  RelaxDistance(&a, &b, 2.0f);
  ExpectVec(a, 1, 0, 0);
  ExpectVec(b, 3, 0, 0);
  // Too short: pushed apart.
  a = VectorOpsV(0, 1, 0);
  b = VectorOpsV(0, 2, 0);
  // The length 1 is 2 short of 3, so each end moves 1 outward.
  RelaxDistance(&a, &b, 3.0f);
  ExpectVec(a, 0, 0, 0);
  ExpectVec(b, 0, 3, 0);
  // Coincident points stay put instead of turning into NaN.
  a = VectorOpsV(1, 1, 1);
  b = VectorOpsV(1, 1, 1);
  RelaxDistance(&a, &b, 1.0f);
  ExpectVec(a, 1, 1, 1);
  ExpectVec(b, 1, 1, 1);
}

}  // namespace
