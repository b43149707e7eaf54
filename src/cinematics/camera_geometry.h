#pragma once
// Free functions the camera controllers share: angles, orientation
// matrices, matrix blending and world ray queries. Camera matrices have row 0
// forward, row 1 up, row 2 side and row 3 the eye (w = 1); the world's up
// axis is y. A heading is atan2(z, x) of a direction, a pitch atan2(y, its
// horizontal length).
#include <cstdint>

#include "core/math/angles.h"
#include "core/math/math_types.h"

// Small vector arithmetic on Vector3, float32 per operation.
inline Vector3 V3(float x, float y, float z) { return Vector3{x, y, z}; }
inline Vector3 operator+(const Vector3& a, const Vector3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vector3 operator-(const Vector3& a, const Vector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vector3 operator*(const Vector3& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float Dot3(const Vector3& a, const Vector3& b);
float Length3(const Vector3& v);
float FlatLength(const Vector3& v);
Vector3 Cross3(const Vector3& a, const Vector3& b);
// v / |v|; a length below 1e-12 squared gives (0, 0, 0).
Vector3 Unit3(const Vector3& v);
Vector3 MatrixRow(const Matrix44& m, int row);
void SetMatrixRow(Matrix44& m, int row, const Vector3& v, float w);
Vector3 MatrixEye(const Matrix44& m);

// b - a wrapped into [-pi, pi] (the angle that turns a onto b).
inline float CameraAngleDifference(float to, float from) { return WrapAngle(to - from); }

void YawPitchOfVector(const Vector3& v, float* yaw, float* pitch);
void YawPitchBetween(const Vector3& a, const Vector3& b, float* yaw, float* pitch);
// Heading of a matrix's forward row.
float HeadingOf(const Matrix44& m);
Vector3 DirectionFromYawPitch(float yaw, float pitch);
bool FlatUnitVector(const Vector3& v, Vector3* out);
void SideVector(const Vector3& forward, Vector3* out);
void ClampVectorLength(Vector3* v, float maximum);
void Vec2Normalize(float pair[2]);
void QuaternionMultiply(Quaternion* a, const Quaternion& b);
// Turns v about the vertical axis by the angle.
Vector3 TurnAboutVertical(const Vector3& v, float angle);

void OrientationFromYawPitch(float yaw, float pitch, Matrix44* m);
void OrientationLookingAlong(const Vector3& a, const Vector3& b, Matrix44* m);
void LookAtMatrix(const Vector3& eye, const Vector3& target, Matrix44* m);
void BlendCameraMatrices(Matrix44* out, const Matrix44& to, const Matrix44& from, float t);

// The camera rays: a world ray through the physics world with filter 11 or
// 15 asking for the hit point and normal. True on a hit.
bool CameraCastRay(const Vector3& from, const Vector3& to, uint32_t filter, Vector3* point, Vector3* normal);
// The line-of-sight query between two points.
bool CameraRayHit(const Vector3& from, const Vector3& to, Vector3* point, Vector3* normal);
// The eye `to` kept `margin` before the first obstacle on the line from
// `from` (filter 15).
void PullBackFromScenery(const Vector3& from, const Vector3& to, Vector3* out, float margin);
// The free distance along a direction from a pivot, a centre ray and fans of
// side rays (filter 15); the centre ray's own value goes to `centre`.
float ProbeFreeDistance(const Vector3& pivot, const Vector3& direction, float wanted, float margin,
                        int32_t rays, float fanAngle, float falloff, float* centre);
uint32_t XorWords(const uint32_t* words, uint32_t byteCount);
