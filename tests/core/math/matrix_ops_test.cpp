/*
 * Checks the 4 x 4 matrix helpers both element by element and by what they do to vectors. Matrices
 * lie row by row in memory and a vector is multiplied from the left, so elements 12 to 14 in row 3
 * hold the translation, and in a product the first operand acts first. A sample transform with
 * turns, an uneven scale and a translation is used where a simpler matrix could hide a mistake.
 * Where a result has to match exactly, the tolerance is 0.
 */
#include "core/math/matrix_ops.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/math/quaternion_ops.h"

namespace {

Vector4 MatrixOpsV(float x, float y, float z, float w = 1.0f) { return Vector4{x, y, z, w}; }

void ExpectMatrixNear(const Matrix44& a, const Matrix44& b, float tol = 1e-5f) {
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(a.m[i], b.m[i], tol) << "element " << i;
}

// Fills the elements row by row; a shorter list leaves the rest at 0, and more than 16 values
// would write past the array.
Matrix44 M(std::initializer_list<float> values) {
  Matrix44 m{};
  int i = 0;
  for (float v : values) m.m[i++] = v;
  return m;
}

// A general transform: yaw, pitch, a non-uniform scale and a translation.
Matrix44 SampleTransform() {
  Matrix44 yaw;
  Mat4FromYaw(&yaw, 0.7f);
  Matrix44 pitch;
  pitch.RotationB(-0.3f);
  Matrix44 m;
  MatrixMultiply(&m, &yaw, &pitch);
  const Vector4 scale = MatrixOpsV(2.0f, 0.5f, 3.0f);
  // Scaling the rows stretches along the axes of the vector before it is turned, so the scale acts
  // first.
  Mat4ScaleRows(&m, &scale);
  m.m[12] = 5.0f;
  m.m[13] = -2.0f;
  m.m[14] = 1.5f;
  return m;
}

TEST(MatrixOps, SharedIdentityAndNullMatrix) {
  const Matrix44* identity = Mat4Identity();
  EXPECT_EQ(identity, Mat4Identity());
  for (int i = 0; i < 16; ++i) EXPECT_EQ(identity->m[i], (i % 5 == 0) ? 1.0f : 0.0f);
  const Matrix44* null_matrix = GetNullMatrix();
  EXPECT_EQ(null_matrix, GetNullMatrix());
  for (float v : null_matrix->m) EXPECT_EQ(v, 0.0f);
  // Aligned SSE loads and stores need an address divisible by 16.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(identity) % 16, 0u);
}

TEST(MatrixOps, RotationsFollowTheFrame) {
  // A yaw of theta turns +x to (cos, 0, -sin); the rows are the turned axes.
  const float theta = 0.6f;
  Matrix44 yaw;
  Mat4FromYaw(&yaw, theta);
  Vector4 out{};
  const Vector4 x = MatrixOpsV(1, 0, 0);
  Mat4RotateVector(&out, &yaw, &x);
  EXPECT_NEAR(out.x, std::cos(theta), 1e-6f);
  EXPECT_NEAR(out.y, 0.0f, 1e-6f);
  EXPECT_NEAR(out.z, -std::sin(theta), 1e-6f);

  Matrix44 about_z;
  // RotationA turns +x towards +y, that is about z; RotationB below turns +y towards +z, about x.
  about_z.RotationA(kPi / 2);
  Mat4RotateVector(&out, &about_z, &x);
  EXPECT_NEAR(out.x, 0.0f, 1e-6f);
  EXPECT_NEAR(out.y, 1.0f, 1e-6f);

  Matrix44 about_x;
  about_x.RotationB(kPi / 2);
  const Vector4 y = MatrixOpsV(0, 1, 0);
  Mat4RotateVector(&out, &about_x, &y);
  EXPECT_NEAR(out.y, 0.0f, 1e-6f);
  EXPECT_NEAR(out.z, 1.0f, 1e-6f);
}

TEST(MatrixOps, ProductAppliesFirstOperandFirstAndMayAlias) {
  Matrix44 turn;
  turn.RotationA(kPi / 2);
  Matrix44 move = *Mat4Identity();
  move.m[12] = 10.0f;
  // turn then move: +x turns to +y, then moves by +10 x.
  Matrix44 tm;
  // In the other order +x would move to (11, 0, 0) and then turn to (0, 11, 0).
  MatrixMultiply(&tm, &turn, &move);
  Vector4 out{};
  const Vector4 x = MatrixOpsV(1, 0, 0);
  Mat4RotateVector(&out, &tm, &x);
  EXPECT_NEAR(out.x, 10.0f, 1e-5f);
  EXPECT_NEAR(out.y, 1.0f, 1e-5f);

  Matrix44 a = SampleTransform();
  Matrix44 b = tm;
  Matrix44 expected;
  MatrixMultiply(&expected, &a, &b);
  Matrix44 alias_a = a;
  // The output is also an operand, so writing elements before all of them are read would spoil the
  // product; the product into a separate matrix is the reference.
  MatrixMultiply(&alias_a, &alias_a, &b);
  ExpectMatrixNear(alias_a, expected, 0.0f);
  Matrix44 alias_b = b;
  MatrixMultiplyTo(&alias_b, &a, &alias_b);
  ExpectMatrixNear(alias_b, expected, 0.0f);
}

TEST(MatrixOps, PointTransforms) {
  const Matrix44 m = SampleTransform();
  Vector4 out{};
  const Vector4 origin = MatrixOpsV(0, 0, 0);
  // In spite of its name the call adds the translation: the origin lands on row 3.
  Mat4RotateVector(&out, &m, &origin);
  EXPECT_EQ(out.x, m.m[12]);
  EXPECT_EQ(out.y, m.m[13]);
  EXPECT_EQ(out.z, m.m[14]);

  // The inverse point transform undoes a rigid transform.
  Matrix44 rigid;
  Mat4FromYaw(&rigid, 1.1f);
  rigid.m[12] = 3.0f;
  rigid.m[13] = 4.0f;
  const Vector4 p = MatrixOpsV(1.0f, -2.0f, 0.5f);
  Vector4 world{};
  Mat4RotateVector(&world, &rigid, &p);
  Vector4 back{};
  Mat4InverseTransformPoint(&back, &rigid, &world);
  EXPECT_NEAR(back.x, p.x, 1e-5f);
  EXPECT_NEAR(back.y, p.y, 1e-5f);
  EXPECT_NEAR(back.z, p.z, 1e-5f);

  // Four-component forms: the fourth column is carried; the vector form
  // leaves out the translation.
  Matrix44 projective = m;
  projective.m[3] = 0.5f;
  projective.m[15] = 2.0f;
  Vector4 p4{};
  Mat4TransformPoint4(&p4, &projective, &p);
  EXPECT_FLOAT_EQ(p4.w, p.x * 0.5f + 2.0f);
  Vector4 v4{};
  Mat4TransformVector4(&v4, &projective, &p);
  EXPECT_FLOAT_EQ(v4.w, p.x * 0.5f);
  // Row 3 is the whole difference between the two forms.
  EXPECT_FLOAT_EQ(p4.x - v4.x, projective.m[12]);

  // Strided batch transform matches the single form, including the tail
  // beyond a multiple of four.
  struct Vertex {
    float p[3];
    float extra;
  };
  Vertex in[6];
  float out_xyz[6][3];
  for (int i = 0; i < 6; ++i) in[i] = Vertex{{float(i), float(-i), float(i) * 0.5f}, 99.0f};
  // The input steps by 16 bytes and the output by 12; a wrong input stride would pull the 99 into
  // a position.
  Mat4TransformPoints(&m, out_xyz, sizeof out_xyz[0], in, sizeof(Vertex), 6);
  for (int i = 0; i < 6; ++i) {
    const Vector4 vi = MatrixOpsV(in[i].p[0], in[i].p[1], in[i].p[2]);
    Mat4RotateVector(&out, &m, &vi);
    EXPECT_EQ(out_xyz[i][0], out.x);
    EXPECT_EQ(out_xyz[i][1], out.y);
    EXPECT_EQ(out_xyz[i][2], out.z);
  }
}

TEST(MatrixOps, InverseIsGeneralAndThresholdIsAbsolute) {
  // The uneven scale rules out a shortcut: transposing the rotation part would not give the
  // inverse here.
  const Matrix44 m = SampleTransform();
  Matrix44 inverse;
  m.Inverse(&inverse);
  Matrix44 product;
  MatrixMultiply(&product, &m, &inverse);
  ExpectMatrixNear(product, *Mat4Identity());

  // In place.
  Matrix44 in_place = m;
  in_place.Inverse(&in_place);
  ExpectMatrixNear(in_place, inverse, 0.0f);

  // A uniform scale by 0.004 has det 6.4e-8 < 1.1920929e-7: the identity,
  // whatever the matrix's own scale.
  Matrix44 small = *Mat4Identity();
  const Vector4 s = MatrixOpsV(0.004f, 0.004f, 0.004f);
  Mat4ScaleRows(&small, &s);
  small.Inverse(&inverse);
  ExpectMatrixNear(inverse, *Mat4Identity(), 0.0f);
  // A scale by 0.005 (det 1.25e-7) is inverted.
  Matrix44 larger = *Mat4Identity();
  const Vector4 s2 = MatrixOpsV(0.005f, 0.005f, 0.005f);
  Mat4ScaleRows(&larger, &s2);
  larger.Inverse(&inverse);
  EXPECT_NEAR(inverse.m[0], 200.0f, 1e-3f);
}

TEST(MatrixOps, TransposeRowsAndScale) {
  Matrix44 m = M({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
  Matrix44 copy{};
  // Transposes m itself and writes the result to the second matrix as well.
  Mat4Transpose(&m, &copy);
  ExpectMatrixNear(m, M({1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 4, 8, 12, 16}), 0.0f);
  ExpectMatrixNear(copy, m, 0.0f);

  // The out-of-place form leaves its input alone, also when both are one.
  const Matrix44 in = M({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
  Matrix44 out{};
  MatrixTranspose4x4(&out, &in);
  ExpectMatrixNear(out, M({1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 4, 8, 12, 16}), 0.0f);
  ExpectMatrixNear(in, M({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}), 0.0f);
  MatrixTranspose4x4(&out, &out);
  ExpectMatrixNear(out, in, 0.0f);

  const Vector4 r0 = MatrixOpsV(1, 2, 3, 4), r1 = MatrixOpsV(5, 6, 7, 8), r2 = MatrixOpsV(9, 10, 11, 12), r3 = MatrixOpsV(13, 14, 15, 16);
  Matrix44 rows;
  Mat4FromRows(&rows, &r0, &r1, &r2, &r3);
  ExpectMatrixNear(rows, M({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}), 0.0f);
  const Vector4 s = MatrixOpsV(2, 3, 4);
  // Only x, y and z of rows 0 to 2 are scaled: row 1 becomes (5 x 3, 6 x 3, 7 x 3, 8), and row 3
  // stays.
  Mat4ScaleRows(&rows, &s);
  ExpectMatrixNear(rows, M({2, 4, 6, 4, 15, 18, 21, 8, 36, 40, 44, 12, 13, 14, 15, 16}), 0.0f);
  Mat4Copy(&copy, &rows);
  ExpectMatrixNear(copy, rows, 0.0f);
}

TEST(MatrixOps, CrossProductMatrix) {
  const Vector4 v = MatrixOpsV(1, 2, 3);
  const Vector4 u = MatrixOpsV(-4, 0.5f, 2);
  Matrix44 c;
  Mat4CrossProductMatrix(&c, &v);
  Vector4 out{};
  // The matrix of v applied to u gives v x u; swapping them would flip the sign.
  Mat4TransformVector4(&out, &c, &u);
  EXPECT_FLOAT_EQ(out.x, v.y * u.z - v.z * u.y);
  EXPECT_FLOAT_EQ(out.y, v.z * u.x - v.x * u.z);
  EXPECT_FLOAT_EQ(out.z, v.x * u.y - v.y * u.x);
  EXPECT_EQ(c.m[15], 0.0f);
}

TEST(MatrixOps, PerspectiveMapsDepthRange) {
  Matrix44 p;
  const float n = 1.0f, f = 1000.0f;
  // The view looks along +x: element 3 copies the depth to w, and elements 2 and 14 give z = q x
  // (depth - n). At depth f that is f, which divided by w = f is 1.
  Mat4Perspective(&p, kPi / 2, 0.75f, n, f);
  const float q = f / (f - n);
  EXPECT_FLOAT_EQ(p.m[2], q);
  EXPECT_EQ(p.m[3], 1.0f);
  EXPECT_NEAR(p.m[8], 1.0f, 1e-6f);
  EXPECT_NEAR(p.m[5], 1.0f / 0.75f, 1e-5f);
  EXPECT_FLOAT_EQ(p.m[14], -q * n);
  int nonzero = 0;
  for (float e : p.m) nonzero += e != 0.0f;
  // The five are elements 2, 3, 5, 8 and 14; the count catches a stray value elsewhere.
  EXPECT_EQ(nonzero, 5);
  // Depth n maps to 0 and f to 1 after the divide.
  for (float depth : {n, f}) {
    Vector4 clip{};
    const Vector4 view = MatrixOpsV(depth, 0, 0);
    Mat4TransformPoint4(&clip, &p, &view);
    EXPECT_NEAR(clip.z / clip.w, depth == n ? 0.0f : 1.0f, 1e-6f);
  }
}

TEST(MatrixOps, DirectionMatrices) {
  Matrix44 m;
  const Vector4 forward = MatrixOpsV(2, 0, 0);
  const Vector4 up = MatrixOpsV(0, 1, 0);
  const Vector4 pos = MatrixOpsV(4, 5, 6, 1);
  // The direction is brought to unit length as row 0, so (2, 0, 0) gives (1, 0, 0).
  MatrixFromDirection(&m, &forward, &up, &pos);
  ExpectMatrixNear(m, M({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 4, 5, 6, 1}));

  // Direction parallel to the hint: falls back to (0.1, 1, 0).
  const Vector4 vertical = MatrixOpsV(0, 1, 0);
  const Vector4 pos2 = MatrixOpsV(7, 8, 9, 3);
  MatrixFromDirection(&m, &vertical, &up, &pos2);
  // (0, 1, 0) x (0.1, 1, 0) is (0, 0, -0.1), which at unit length is row 2; row 2 x row 0 gives
  // row 1, (1, 0, 0). Element 15 takes the w of the position, 3.
  ExpectMatrixNear(m, M({0, 1, 0, 0, 1, 0, 0, 0, 0, 0, -1, 0, 7, 8, 9, 3}));

  // A direction equal to the hint plus (0.1, 0, 0) needs the second fallback.
  const Vector4 hint = MatrixOpsV(-0.1f, 1, 0);
  const Vector4 dir2 = MatrixOpsV(0, 1, 0);
  MatrixFromDirection(&m, &dir2, &hint, &pos);
  EXPECT_NEAR(m.m[8] * m.m[8] + m.m[9] * m.m[9] + m.m[10] * m.m[10], 1.0f, 1e-5f);

  // The y-axis form: the direction becomes row 1; rows 0 to 2 carry w = 1.
  Matrix44 y_form;
  const Vector4 ahead = MatrixOpsV(0, 0, 3);
  const Vector4 hint_x = MatrixOpsV(1, 0, 0);
  y_form.FromDirection(&ahead, &hint_x, &pos);
  // Row 2 is row 0 x row 1: (1, 0, 0) x (0, 0, 1) = (0, -1, 0).
  ExpectMatrixNear(y_form, M({1, 0, 0, 1, 0, 0, 1, 1, 0, -1, 0, 1, 4, 5, 6, 1}));
}

TEST(MatrixOps, AppendQuatTransformActsAfter) {
  Matrix44 m = *Mat4Identity();
  m.m[12] = 1.0f;  // translate by +x first
  const float h = std::sqrt(0.5f);
  const Quaternion about_y{0.0f, h, 0.0f, h};  // a quarter turn about y
  const Vector4 t = MatrixOpsV(0, 10, 0);
  // Acting before m instead, it would send the origin to (1, 10, 0).
  Mat4AppendQuatTransform(&m, &about_y, &t);
  Vector4 out{};
  const Vector4 origin = MatrixOpsV(0, 0, 0);
  Mat4RotateVector(&out, &m, &origin);
  // (1, 0, 0) turned a quarter about y is (0, 0, -1), then moved up 10.
  EXPECT_NEAR(out.x, 0.0f, 1e-6f);
  EXPECT_NEAR(out.y, 10.0f, 1e-6f);
  EXPECT_NEAR(out.z, -1.0f, 1e-6f);
}

TEST(MatrixOps, PhysicsTransformColumnsBecomeRows) {
  // The 9s fill the w parts and must not get through: rows 0 to 2 get 0 there and row 3 gets 1.
  HkTransform t{{MatrixOpsV(1, 2, 3, 9), MatrixOpsV(4, 5, 6, 9), MatrixOpsV(7, 8, 9, 9)}, MatrixOpsV(10, 11, 12, 9)};
  Matrix44 m;
  HkTransformToMatrix(&m, &t);
  ExpectMatrixNear(m, M({1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 1}), 0.0f);
}

}  // namespace
