#pragma once
// Geometric routines shared by weapons, vehicles and debris. Matrices are
// row-major with the object's axes as rows 0 to 2 and the translation as
// row 3.
#include "core/math/math_types.h"

struct EulerAngles {
  float a;  // the turn about the vertical axis
  float b;
  float c;
};

// The Euler angles of a rotation matrix. Near the poles (|m[1][0]| above
// 0.9999) c is 0 and the remaining turn goes into a.
EulerAngles MatrixToEuler(const Matrix44& m);
// The rotation of three angles applied about x, then y, then z (row
// vectors: Rx Ry Rz), with no translation.
Matrix44 MatrixFromEulerAngles(float x, float y, float z);
// Makes rows 0 to 2 orthonormal in place: x keeps its direction, z stays in
// the plane of the old x and z, y = z x x. Row 1's fourth component becomes
// 0; rows 0 and 2's fourth components and the translation are kept. Returns
// a copy of the result.
Matrix44 OrthonormaliseMatrix(Matrix44& m);
// The unit rotation axis of a quaternion, oriented so that the rotation about
// it lies between 0 and pi. The vector part must not be 0.
Vector3 QuaternionToAxis(const Quaternion& q);
