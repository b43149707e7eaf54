#pragma once
// Free functions on 4x4 row-vector matrices. A point p transforms as
// p' = p.x*row0 + p.y*row1 + p.z*row2 + row3; the product a x b applies a
// first, then b.
#include "core/math/math_types.h"

// A transform of the physics kit: three rotation columns and a translation.
struct HkTransform {
  Vector4 column[3];
  Vector4 translation;
};

// The shared identity and all-zero matrices, built on first use; read-only.
const Matrix44* Mat4Identity();
const Matrix44* GetNullMatrix();

Matrix44* Mat4Copy(Matrix44* out, const Matrix44* m);
// Transposes m in place and, when `copy` is not null, copies the transposed
// matrix to it as well.
void Mat4Transpose(Matrix44* m, Matrix44* copy);
// Writes the transpose of `in` to `out` (`in` unchanged; the two may be the
// same matrix).
void MatrixTranspose4x4(Matrix44* out, const Matrix44* in);
// All four components of each row are copied.
Matrix44* Mat4FromRows(Matrix44* out, const Vector4* row0, const Vector4* row1, const Vector4* row2,
                       const Vector4* row3);
// Rotation about y: rows (c, 0, -s, 0), (0, 1, 0, 0), (s, 0, c, 0), (0, 0, 0, 1).
Matrix44* Mat4FromYaw(Matrix44* out, float angle);
// out = a x b. Both inputs are read completely before out is written, so out
// may be a or b.
Matrix44* MatrixMultiply(Matrix44* out, const Matrix44* a, const Matrix44* b);
// The same through a temporary; out may alias either input.
Matrix44* MatrixMultiplyTo(Matrix44* out, const Matrix44* a, const Matrix44* b);
// out.xyz = v.x*row0 + v.y*row1 + v.z*row2 + row3: a full point transform.
Vector4* Mat4RotateVector(Vector4* out, const Matrix44* m, const Vector4* v);
// out.xyz = ((p - row3).row0, (p - row3).row1, (p - row3).row2); the exact
// inverse only for an orthonormal rotation part.
Vector4* Mat4InverseTransformPoint(Vector4* out, const Matrix44* m, const Vector4* p);
// Mat4RotateVector over `count` points whose first three floats lie the given
// byte strides apart; x, y, z written.
void Mat4TransformPoints(const Matrix44* m, void* out, int outStride, const void* in, int inStride,
                         int count);
// Four-component out = x*row0 + y*row1 + z*row2 + row3 (v.w not read).
Vector4* Mat4TransformPoint4(Vector4* out, const Matrix44* m, const Vector4* v);
// Four-component out = x*row0 + y*row1 + z*row2.
Vector4* Mat4TransformVector4(Vector4* out, const Matrix44* m, const Vector4* v);
// row0.xyz *= s.x, row1.xyz *= s.y, row2.xyz *= s.z.
void Mat4ScaleRows(Matrix44* m, const Vector4* scale);
// Rows (0, v.z, -v.y, 0), (-v.z, 0, v.x, 0), (v.y, -v.x, 0, 0), (0, 0, 0, 0),
// so that u * M = v x u.
Matrix44* Mat4CrossProductMatrix(Matrix44* out, const Vector4* v);
// Projection: view x (depth) becomes clip w; after the divide depth is
// Q*(1 - near/x); view z becomes clip x (scaled by c), view y clip y (c/ratio).
Matrix44* Mat4Perspective(Matrix44* out, float fieldOfView, float ratio, float nearDistance,
                          float farDistance);
// m = m x MatrixFromQuaternion(q, (t, 1)).
void Mat4AppendQuatTransform(Matrix44* m, const Quaternion* q, const Vector4* t);
// Orientation with row 0 along `direction`, row 1 up and row 2 the right-hand
// side; row 3 = position (all four components). Falls back to the up hint
// plus (0.1, 0, 0), then (0.1, 0.1, 0), when the direction is parallel to it.
Matrix44* MatrixFromDirection(Matrix44* out, const Vector4* direction, const Vector4* up,
                              const Vector4* position);
// The kit's columns become rows 0 to 2 (w = 0), the translation row 3 (w = 1).
Matrix44* HkTransformToMatrix(Matrix44* out, const HkTransform* transform);
