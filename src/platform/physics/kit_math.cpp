/*
 * Rotates, composes and inverts rigid transforms, converts between quaternions and matrices, and
 * moves and compares boxes. A point is turned by summing the matrix rows weighted by its
 * components. Inverses are taken by transposing, which is right only while the rows are
 * perpendicular and of unit length; nothing here normalizes a matrix or a quaternion.
 */
#include "platform/physics/kit_math.h"

#include <cmath>

namespace kit {

Vec3 Rotate(const Mat3& r, Vec3 p) {
  return {p.x * r.rows[0].x + p.y * r.rows[1].x + p.z * r.rows[2].x,
          p.x * r.rows[0].y + p.y * r.rows[1].y + p.z * r.rows[2].y,
          p.x * r.rows[0].z + p.y * r.rows[1].z + p.z * r.rows[2].z};
}

Vec3 RotateInverse(const Mat3& r, Vec3 p) {
  return {Dot(p, r.rows[0]), Dot(p, r.rows[1]), Dot(p, r.rows[2])};
}

Vec3 TransformPoint(const Transform& t, Vec3 p) { return Rotate(t.rotation, p) + t.translation; }

Vec3 InverseTransformPoint(const Transform& t, Vec3 p) {
  return RotateInverse(t.rotation, p - t.translation);
}

Transform Multiply(const Transform& a, const Transform& b) {
  Transform out;
  // The product must act as p * Ra * Rb, so each row of a is turned by b; a's translation is a
  // point and goes through the whole of b.
  for (int i = 0; i < 3; ++i) out.rotation.rows[i] = Rotate(b.rotation, a.rotation.rows[i]);
  out.translation = TransformPoint(b, a.translation);
  return out;
}

Transform Inverse(const Transform& t) {
  const Mat3& r = t.rotation;
  Transform out;
  out.rotation.rows[0] = {r.rows[0].x, r.rows[1].x, r.rows[2].x};
  out.rotation.rows[1] = {r.rows[0].y, r.rows[1].y, r.rows[2].y};
  out.rotation.rows[2] = {r.rows[0].z, r.rows[1].z, r.rows[2].z};
  // From p' = p * R + t follows p = p' * R^T - t * R^T, so this needs the transposed rows stored
  // just above.
  out.translation = -Rotate(out.rotation, t.translation);
  return out;
}

// Expects a unit quaternion. A quarter turn about z, roughly (0, 0, 0.707, 0.707), gives row 0 =
// (0, 1, 0): local x lands on y.
Mat3 MatrixFromQuat(Quat q) {
  const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
  const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
  const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
  Mat3 m;
  // Rows are the images of the axes (the transpose of the column form).
  m.rows[0] = {1.0f - 2.0f * (yy + zz), 2.0f * (xy + wz), 2.0f * (xz - wy)};
  m.rows[1] = {2.0f * (xy - wz), 1.0f - 2.0f * (xx + zz), 2.0f * (yz + wx)};
  m.rows[2] = {2.0f * (xz + wy), 2.0f * (yz - wx), 1.0f - 2.0f * (xx + yy)};
  return m;
}

Quat QuatFromMatrix(const Mat3& m) {
  // Column form element (i, j) is rows[j] component i.
  const float m00 = m.rows[0].x, m11 = m.rows[1].y, m22 = m.rows[2].z;
  const float m01 = m.rows[1].x, m10 = m.rows[0].y;
  const float m02 = m.rows[2].x, m20 = m.rows[0].z;
  const float m12 = m.rows[2].y, m21 = m.rows[1].z;
  Quat q;
  const float trace = m00 + m11 + m22;
  // Each branch divides by four times a component that is well away from 0. Here that is w, above
  // one half when the trace is positive; the others use the largest of x, y and z. A half turn
  // about x has trace -1 and m00 = 1, so s = 4 and x = 1.
  if (trace > 0.0f) {
    const float s = std::sqrt(trace + 1.0f) * 2.0f;
    q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
  } else if (m00 > m11 && m00 > m22) {
    const float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
    q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
  } else if (m11 > m22) {
    const float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
    q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
  } else {
    const float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
    q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
  }
  return q;
}

Transform MakeTransform(Vec3 position, Quat rotation) {
  Transform t;
  t.rotation = MatrixFromQuat(rotation);
  t.translation = position;
  return t;
}

float Length(Vec3 v) { return std::sqrt(Dot(v, v)); }

Aabb TransformAabb(const Transform& t, const Aabb& local) {
  const Vec3 centre = (local.min + local.max) * 0.5f;
  const Vec3 half = (local.max - local.min) * 0.5f;
  const Vec3 c = TransformPoint(t, centre);
  Vec3 extent;
  // Absolute values add up the farthest reach of the corners on each axis without visiting them. A
  // quarter turn about z makes half extents (2, 1, 1) into (1, 2, 1).
  extent.x = std::fabs(t.rotation.rows[0].x) * half.x + std::fabs(t.rotation.rows[1].x) * half.y +
             std::fabs(t.rotation.rows[2].x) * half.z;
  extent.y = std::fabs(t.rotation.rows[0].y) * half.x + std::fabs(t.rotation.rows[1].y) * half.y +
             std::fabs(t.rotation.rows[2].y) * half.z;
  extent.z = std::fabs(t.rotation.rows[0].z) * half.x + std::fabs(t.rotation.rows[1].z) * half.y +
             std::fabs(t.rotation.rows[2].z) * half.z;
  return {c - extent, c + extent};
}

bool AabbOverlaps(const Aabb& a, const Aabb& b) {
  // The comparisons are inclusive, so boxes that only touch overlap.
  return a.min.x <= b.max.x && b.min.x <= a.max.x && a.min.y <= b.max.y && b.min.y <= a.max.y &&
         a.min.z <= b.max.z && b.min.z <= a.max.z;
}

bool AabbContains(const Aabb& outer, const Aabb& inner) {
  return inner.min.x >= outer.min.x && inner.min.y >= outer.min.y && inner.min.z >= outer.min.z &&
         inner.max.x <= outer.max.x && inner.max.y <= outer.max.y && inner.max.z <= outer.max.z;
}

}  // namespace kit
