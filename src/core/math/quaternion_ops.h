#pragma once
// Quaternions (x, y, z, w): a unit q rotates v as q (v, 0) q*, and
// MatrixFromQuaternion gives the matrix M with p * M equal to that rotation.
#include "core/math/math_types.h"

// out.xyz = q (v, 0) q*; q is not normalised first.
Vector4* QuatRotateVector(Vector4* out, const Quaternion* q, const Vector4* v);
// q = q / |q|. A null quaternion stays null.
void QuatNormalize(Quaternion* q);
// out = q * k, k = 1/|q| formed in double precision and rounded to single;
// w is multiplied in double precision. A null quaternion gives null.
Quaternion* QuatNormalizePrecise(Quaternion* out, const Quaternion* q);
// Rotation rows from a unit q, row 3 = (t.x, t.y, t.z, 1).
Matrix44* MatrixFromQuaternion(Matrix44* out, const Quaternion* q, const Vector4* t);
// The unit quaternion of the rotation part.
Quaternion* QuaternionFromMatrix(Quaternion* out, const Matrix44* m);
// Spherical interpolation: t = 0 yields `b`, t = 1 yields `a` (or -a). `a` is
// negated for the shorter arc; near-equal operands blend linearly.
Quaternion* QuaternionSlerp(Quaternion* out, const Quaternion* a, const Quaternion* b, float t);
