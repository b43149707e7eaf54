#pragma once
// Free functions on 3-vectors and points. Points are Vector4s whose w the
// readers ignore; the sum, difference and vector product write w = 1.
// Outputs are written through the first pointer and returned.
#include "core/math/math_types.h"

void Vec3Clear(Vector3* v);
void Vec3Clear(Vector4* v);
// sqrt(x*x + y*y + z*z).
float Vec3Length(const Vector3* v);
float Vec3Length(const Vector4* v);
// Length of b - a.
float Vec3Distance(const Vector4* a, const Vector4* b);
// True when r*r > x*x + y*y + z*z (strict).
bool Vec3LengthBelow(const Vector4* v, float radius);
// True when each axis differs by at most `tolerance` (inclusive).
bool Vec3NearlyEqual(const Vector4* a, const Vector4* b, float tolerance);

// out = a + b, w = 1.
Vector4* Vec3AddPoint(Vector4* out, const Vector4* a, const Vector4* b);
inline Vector4* AddPointVector(Vector4* out, const Vector4* a, const Vector4* b) {
  return Vec3AddPoint(out, a, b);
}
// out = b - a (the second operand minus the first), w = 1.
Vector4* Vec3SubPoint(Vector4* out, const Vector4* a, const Vector4* b);
inline Vector4* Vec3SubtractPoint(Vector4* out, const Vector4* a, const Vector4* b) {
  return Vec3SubPoint(out, a, b);
}
// out = b x a (the second operand crossed with the first), w = 1.
Vector4* Vec3VectorProduct(Vector4* out, const Vector4* a, const Vector4* b);

// out.xyz = v / |v|; a length of exactly 0 gives (0, 0, 0). out.w is kept.
// `out` may be `v`.
Vector4* Vec3Normalize(Vector4* out, const Vector4* v);
inline Vector4* Vec3UnitVector(Vector4* out, const Vector4* v) { return Vec3Normalize(out, v); }
void Vec3NormalizeInPlace(Vector3* v);
void Vec3NormalizeInPlace(Vector4* v);
// out = (x, 0, z) / sqrt(x*x + z*z); a horizontal length of exactly 0 gives
// (0, 0, 0). out.w is kept.
Vector4* Vec3FlatUnitVector(Vector4* out, const Vector4* v);
// v = v / sqrt(x*x + z*z), y scaled too; a horizontal length of exactly 0
// gives (0, 0, 0).
void Vec3ScaleToUnitHorizontal(Vector4* v);
// Yaw in place: (x, z) = (x*cos + z*sin, z*cos - x*sin); y unchanged.
void Vec3RotateY(Vector4* v, float angle);

// The plane through a, b and c: n = normalise((b - c) x (a - c)), d = -n.c.
// Collinear points give (0, 0, 0, 0).
Plane* PlaneFromPoints(Plane* out, const Vector4* a, const Vector4* b, const Vector4* c);
// Per-axis minimum and maximum of `count` points (at least 1) whose first
// three floats lie `stride` bytes apart. w of both outputs is set to 1.
void PointBounds(Vector4* min, Vector4* max, const void* points, int count, int stride);

// v = v * (1 / |v|) in place. A null vector stays null.
void Vec3NormalizeEstimate(Vector4* v);
// Moves a and b toward the rest length, each by half the error. Coincident
// points are left where they are.
void RelaxDistance(Vector4* a, Vector4* b, float restLength);
