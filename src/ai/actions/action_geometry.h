#pragma once
// The small vector sums the team actions share, over the engine's vector
// operations.
#include <cmath>

#include "core/math/math_types.h"
#include "core/math/vector_ops.h"

// The length of b - a.
inline float AIDistance(const Vector3& a, const Vector3& b) {
  const Vector3 d{b.x - a.x, b.y - a.y, b.z - a.z};
  return Vec3Length(&d);
}
// The length of b - a in x and z.
inline float AIHorizontalDistance(const Vector3& a, const Vector3& b) {
  const Vector3 d{b.x - a.x, 0.0f, b.z - a.z};
  return Vec3Length(&d);
}
// v made unit; (0, 0, 0) for a null vector.
inline Vector3 AIUnit(const Vector3& v) {
  Vector3 u = v;
  Vec3NormalizeInPlace(&u);
  return u;
}
// (v.x, 0, v.z) made unit; (0, 0, 0) when that is null.
inline Vector3 AIHorizontalUnit(const Vector3& v) { return AIUnit(Vector3{v.x, 0.0f, v.z}); }
// A soldier's facing counts as reached when every component lies within
// 0.05 of the wanted direction (exactly 0.05 still counts).
inline constexpr float kAIFacingTolerance = 0.05f;
inline bool AIFacingReached(const Vector3& facing, const Vector3& wanted) {
  return std::fabs(facing.x - wanted.x) <= kAIFacingTolerance && std::fabs(facing.y - wanted.y) <= kAIFacingTolerance &&
         std::fabs(facing.z - wanted.z) <= kAIFacingTolerance;
}
