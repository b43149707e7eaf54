#pragma once
// The shared value types of placement, movement, drawing and tests in the
// world. Frame: right-handed, y up, ground in the x-z plane; an object's
// forward axis is +x and its right axis +z. Vectors are row vectors
// (p' = p * M) with the translation in the fourth row; in a product a * b the
// transform a applies first. Quaternions store x, y, z, w. Planes are a unit
// normal and a distance (n.p + d = 0). Angles are radians.
#include <cstddef>
#include <cstdint>

// pi and a full turn in single precision.
inline constexpr float kPi = 3.1415927f;
inline constexpr float kTwoPi = 6.2831855f;
// The single-precision number nearest to pi / 180: degrees to radians.
inline constexpr float kDegreesToRadians = 0.017453292f;
// The threshold below which a determinant or a quaternion angle counts as 0.
inline constexpr float kFloatEpsilon = 1.1920929e-7f;

struct Vector3 {
  float x, y, z;
};

// Points and most vector results: the sum, difference and vector-product
// operations write 1.0 into w whether or not the value is a position.
struct Vector4 {
  float x, y, z, w;
};

// Sixteen floats, row-major: rows 0 to 2 are the transformed x, y and z axes,
// row 3 the translation (w = 1). Aligned so that the four-wide routines can
// read whole rows.
struct alignas(16) Matrix44 {
  float m[16];

  float* Row(int r) { return &m[r * 4]; }
  const float* Row(int r) const { return &m[r * 4]; }
  float& At(int r, int c) { return m[r * 4 + c]; }
  float At(int r, int c) const { return m[r * 4 + c]; }

  // Rotation about z: rows (c, s, 0, 0), (-s, c, 0, 0), (0, 0, 1, 0), (0, 0, 0, 1).
  void RotationA(float angle);
  // Rotation about x: rows (1, 0, 0, 0), (0, c, s, 0), (0, -s, c, 0), (0, 0, 0, 1).
  void RotationB(float angle);
  // General 4x4 inverse written to `out` (which may be this); the identity
  // when |det| < 1.1920929e-7 (an absolute threshold). Returns out.
  Matrix44* Inverse(Matrix44* out) const;
  // Orientation with the direction as the y axis: row 0 = (u, 1),
  // row 1 = (f, 1), row 2 = (r, 1), row 3 = position.
  void FromDirection(const Vector4* direction, const Vector4* up, const Vector4* position);
};

// x, y, z, then the scalar part w. Hamilton products.
struct Quaternion {
  float x, y, z, w;
};

// (n.x, n.y, n.z, d) with unit normal n; n.p + d is the signed distance.
using Plane = Vector4;

static_assert(sizeof(Vector3) == 12);
static_assert(sizeof(Vector4) == 16);
static_assert(sizeof(Matrix44) == 64 && alignof(Matrix44) == 16);
static_assert(sizeof(Quaternion) == 16);
