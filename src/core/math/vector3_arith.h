#pragma once
// Plain arithmetic on Vector3 values, each operation rounded to float as
// written (no fused steps): sums, differences, scaling, the dot product, the
// length, the squared distance and the unit vector (the zero vector stays zero);
// the test for finite parts and the point (x, y, z, 1).
#include <cmath>

#include "core/math/math_types.h"

namespace vec3 {
inline Vector3 Add(const Vector3& a, const Vector3& b) { return Vector3{a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vector3 Sub(const Vector3& a, const Vector3& b) { return Vector3{a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vector3 Scale(const Vector3& a, float s) { return Vector3{a.x * s, a.y * s, a.z * s}; }
inline float Dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline float Length(const Vector3& a) { return std::sqrt(Dot(a, a)); }
inline float DistanceSquared(const Vector3& a, const Vector3& b) {
  const Vector3 d = Sub(a, b);
  return Dot(d, d);
}
inline Vector3 Unit(const Vector3& a) {
  const float length = Length(a);
  return length > 0.0f ? Scale(a, 1.0f / length) : Vector3{0.0f, 0.0f, 0.0f};
}
inline bool IsFinite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
inline Vector4 Point(const Vector3& v) { return Vector4{v.x, v.y, v.z, 1.0f}; }
}  // namespace vec3
