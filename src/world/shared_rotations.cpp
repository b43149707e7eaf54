/*
 * Converts between rotation matrices, Euler angles and quaternion axes, and rebuilds a matrix
 * whose axes have drifted. Matrices hold one axis per row and act on row vectors.
 */
#include "world/shared_rotations.h"

#include <cmath>

#include "core/math/angles.h"

namespace {
// About 89.2 degrees of tilt. Beyond it the first and third angles turn about nearly the same
// axis, so MatrixToEuler puts the whole turn in the first and sets the third to 0.
constexpr float kPoleLimit = 0.9999f;
}  // namespace

EulerAngles MatrixToEuler(const Matrix44& m) {
  const float m10 = m.At(1, 0);
  if (m10 > kPoleLimit) return {Atan2f(-m.At(2, 1), -m.At(0, 1)), -kPi / 2.0f, 0.0f};
  if (m10 < -kPoleLimit) return {Atan2f(m.At(2, 1), m.At(0, 1)), kPi / 2.0f, 0.0f};
  return {Atan2f(m.At(2, 0), m.At(0, 0)), Asinf(-m10), Atan2f(m.At(1, 2), m.At(1, 1))};
}

// Changes m in place and also returns a copy. Row 0 keeps its direction, row 2 loses its part
// along row 0, and row 1 is replaced by their cross product. Rows 0 and 2 must be non-zero and not
// parallel.
Matrix44 OrthonormaliseMatrix(Matrix44& m) {
  float* x = m.Row(0);
  float* y = m.Row(1);
  float* z = m.Row(2);
  const float lx = std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]);
  for (int i = 0; i < 3; ++i) x[i] = x[i] / lx;
  // This projection is right only because x already has unit length.
  const float d = x[0] * z[0] + x[1] * z[1] + x[2] * z[2];
  for (int i = 0; i < 3; ++i) z[i] = z[i] - x[i] * d;
  const float lz = std::sqrt(z[0] * z[0] + z[1] * z[1] + z[2] * z[2]);
  for (int i = 0; i < 3; ++i) z[i] = z[i] / lz;
  y[0] = z[1] * x[2] - z[2] * x[1];
  y[1] = z[2] * x[0] - z[0] * x[2];
  y[2] = z[0] * x[1] - z[1] * x[0];
  y[3] = 0.0f;
  return m;
}

Vector3 QuaternionToAxis(const Quaternion& q) {
  // The exact reciprocal square root: the same bits on every machine.
  const float n = q.x * q.x + q.y * q.y + q.z * q.z;
  const float r = 1.0f / std::sqrt(n);
  Vector3 v{q.x * r, q.y * r, q.z * r};
  // q and -q are the same rotation; flipping on negative w gives both the same axis.
  if (q.w < 0.0f) v = Vector3{-v.x, -v.y, -v.z};
  return v;
}

Matrix44 MatrixFromEulerAngles(float x, float y, float z) {
  const float cx = std::cos(x), sx = std::sin(x);
  const float cy = std::cos(y), sy = std::sin(y);
  const float cz = std::cos(z), sz = std::sin(z);
  // Rx Ry Rz for row vectors.
  const float rx[9] = {1, 0, 0, 0, cx, sx, 0, -sx, cx};
  const float ry[9] = {cy, 0, -sy, 0, 1, 0, sy, 0, cy};
  const float rz[9] = {cz, sz, 0, -sz, cz, 0, 0, 0, 1};
  float xy[9];
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      float sum = 0.0f;
      for (int k = 0; k < 3; ++k) sum += rx[r * 3 + k] * ry[k * 3 + c];
      xy[r * 3 + c] = sum;
    }
  Matrix44 out{{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      float sum = 0.0f;
      for (int k = 0; k < 3; ++k) sum += xy[r * 3 + k] * rz[k * 3 + c];
      out.m[r * 4 + c] = sum;
    }
  return out;
}
