/*
 * Rotates vectors by quaternions, normalises and blends quaternions, and converts them to and from
 * matrices. The scalar part is w, and matrix rows hold the rotated axes with the translation in
 * the last row, so both conversions share one convention. Rotation and conversion do not normalise
 * their input, so callers must pass unit quaternions.
 */
#include "core/math/quaternion_ops.h"

#include <cmath>

namespace {

// Hamilton product a * b.
Quaternion Multiply(const Quaternion& a, const Quaternion& b) {
  return Quaternion{
      a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
      a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

}  // namespace

Vector4* QuatRotateVector(Vector4* out, const Quaternion* q, const Vector4* v) {
  const Quaternion pure{v->x, v->y, v->z, 0.0f};
  const Quaternion conjugate{-q->x, -q->y, -q->z, q->w};
  // Computes q * v * conjugate(q) in full before writing, so out may be v. The w of out is left
  // untouched.
  const Quaternion r = Multiply(Multiply(*q, pure), conjugate);
  out->x = r.x;
  out->y = r.y;
  out->z = r.z;
  return out;
}

void QuatNormalize(Quaternion* q) {
  const float length = std::sqrt(q->x * q->x + q->y * q->y + q->z * q->z + q->w * q->w);
  // A null quaternion has no direction; it stays null instead of becoming NaN.
  if (length == 0.0f) return;
  const float k = 1.0f / length;
  q->x *= k;
  q->y *= k;
  q->z *= k;
  q->w *= k;
}

Quaternion* QuatNormalizePrecise(Quaternion* out, const Quaternion* q) {
  // Doubles keep the squares of very small or large components from vanishing or overflowing.
  const double x = q->x, y = q->y, z = q->z, w = q->w;
  const double length = std::sqrt(x * x + y * y + z * z + w * w);
  const float k = length == 0.0 ? 0.0f : static_cast<float>(1.0 / length);
  *out = Quaternion{q->x * k, q->y * k, q->z * k, static_cast<float>(w * static_cast<double>(k))};
  return out;
}

Matrix44* MatrixFromQuaternion(Matrix44* out, const Quaternion* q, const Vector4* t) {
  const float x = q->x, y = q->y, z = q->z, w = q->w;
  const Vector4 tr = *t;
  *out = Matrix44{{1.0f - 2.0f * (y * y + z * z), 2.0f * (x * y + w * z), 2.0f * (x * z - w * y), 0.0f,
                   2.0f * (x * y - w * z), 1.0f - 2.0f * (x * x + z * z), 2.0f * (y * z + w * x), 0.0f,
                   2.0f * (x * z + w * y), 2.0f * (y * z - w * x), 1.0f - 2.0f * (x * x + y * y), 0.0f, tr.x,
                   tr.y, tr.z, 1.0f}};
  return out;
}

Quaternion* QuaternionFromMatrix(Quaternion* out, const Matrix44* m) {
  auto at = [m](int r, int c) { return m->m[r * 4 + c]; };
  const float trace = at(0, 0) + at(1, 1) + at(2, 2);
  // For a rotation the trace is 4*w*w - 1, so s is twice the size of w and not near 0. The
  // identity has trace 3, giving s = 2 and w = 1.
  if (trace > 0.0f) {
    const float s = std::sqrt(trace + 1.0f);
    const float k = 0.5f / s;
    *out =
        Quaternion{(at(1, 2) - at(2, 1)) * k, (at(2, 0) - at(0, 2)) * k, (at(0, 1) - at(1, 0)) * k, 0.5f * s};
    return out;
  }
  // Here w is small, so the largest diagonal element picks the component to divide by. A half turn
  // about z has diagonal -1, -1, 1: i is 2, s is 2 and z becomes 1.
  int i = 0;
  if (at(1, 1) > at(0, 0)) i = 1;
  if (at(2, 2) > at(i, i)) i = 2;
  const int j = (i + 1) % 3;
  const int k = (j + 1) % 3;
  const float s = std::sqrt(at(i, i) - (at(j, j) + at(k, k)) + 1.0f);
  const float f = 0.5f / s;
  float v[3];
  v[i] = 0.5f * s;
  v[j] = (at(i, j) + at(j, i)) * f;
  v[k] = (at(i, k) + at(k, i)) * f;
  *out = Quaternion{v[0], v[1], v[2], (at(j, k) - at(k, j)) * f};
  return out;
}

// The blend runs from b to a: t = 0 gives b, and t = 1 gives a or its negative.
Quaternion* QuaternionSlerp(Quaternion* out, const Quaternion* a, const Quaternion* b, float t) {
  Quaternion first = *a;
  const Quaternion second = *b;
  float cosine = first.x * second.x + first.y * second.y + first.z * second.z + first.w * second.w;
  // A quaternion and its negative are the same rotation; flipping one takes the shorter arc.
  if (cosine < 0.0f) {
    first = Quaternion{-first.x, -first.y, -first.z, -first.w};
    cosine = -cosine;
  }
  float wb;
  float wa;
  // Nearly equal inputs would divide by a sine close to 0, so plain linear weights are used. This
  // also catches a cosine rounded above 1.
  if (1.0f - cosine < kFloatEpsilon) {
    wb = 1.0f - t;
    wa = t;
  } else {
    const float theta = std::atan2(std::sqrt((1.0f + cosine) * (1.0f - cosine)), cosine);
    const float sine = std::sin(theta);
    wb = std::sin((1.0f - t) * theta) / sine;
    wa = std::sin(t * theta) / sine;
  }
  *out = Quaternion{wb * second.x + wa * first.x, wb * second.y + wa * first.y, wb * second.z + wa * first.z,
                    wb * second.w + wa * first.w};
  return out;
}
