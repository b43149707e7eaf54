#pragma once
// Small conversions the path code shares: a stored position as a point, a
// point as a stored position, and the ground-plane direction between two.
#include "core/math/math_types.h"
#include "core/math/vector_ops.h"

inline Vector4 NavPoint4(const Vector3& v) { return Vector4{v.x, v.y, v.z, 1.0f}; }
inline Vector3 NavPoint3(const Vector4& v) { return Vector3{v.x, v.y, v.z}; }

// The x-z unit vector from `from` to `to`; (0, 0, 0) for a length of 0.
inline Vector4 NavFlatUnit(const Vector4& from, const Vector4& to) {
  const Vector4 d{to.x - from.x, 0.0f, to.z - from.z, 1.0f};
  Vector4 out{0.0f, 0.0f, 0.0f, 1.0f};
  Vec3FlatUnitVector(&out, &d);
  return out;
}
inline Vector4 NavFlatUnit(const Vector3& from, const Vector3& to) {
  return NavFlatUnit(NavPoint4(from), NavPoint4(to));
}
