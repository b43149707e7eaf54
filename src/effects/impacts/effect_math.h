#pragma once
// Small vector and matrix steps shared by the decals and impacts: the cross
// product, and points and directions taken through a row-major matrix (rows
// 0-2 the axes, row 3 the translation).
#include "core/math/math_types.h"

namespace effect_math {

inline Vector3 Cross(const Vector3& a, const Vector3& b) {
  return Vector3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

inline Vector3 TransformVector(const Matrix44& m, const Vector3& p) {
  const float* r = m.m;
  return Vector3{p.x * r[0] + p.y * r[4] + p.z * r[8], p.x * r[1] + p.y * r[5] + p.z * r[9],
                 p.x * r[2] + p.y * r[6] + p.z * r[10]};
}

inline Vector3 TransformPoint(const Matrix44& m, const Vector3& p) {
  const Vector3 v = TransformVector(m, p);
  return Vector3{v.x + m.m[12], v.y + m.m[13], v.z + m.m[14]};
}

}  // namespace effect_math
