#pragma once
// Value types of the physics kit's interface. Frames follow the game's
// conventions: vectors are row vectors (p' = p * R + t), the rows of a
// rotation are the images of the local x, y and z axes, quaternions store
// x, y, z, w (Hamilton products) and angles are radians. Every operation is
// float32 per operation, so results are the same bits wherever the same
// build runs.
#include <cstdint>

namespace kit {

struct Vec3 {
  float x = 0.0f, y = 0.0f, z = 0.0f;
};

struct Quat {
  float x = 0.0f, y = 0.0f, z = 0.0f, w = 1.0f;
};

// Row-major 3 x 3 rotation (or inertia tensor); rows[i] is the image of
// local axis i.
struct Mat3 {
  Vec3 rows[3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
};

// A rigid transform: world = local * rotation + translation.
struct Transform {
  Mat3 rotation;
  Vec3 translation;
};

struct Aabb {
  Vec3 min;
  Vec3 max;
};

inline Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator-(Vec3 a) { return {-a.x, -a.y, -a.z}; }
inline Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 Cross(Vec3 a, Vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// p * R (a direction through a rotation).
Vec3 Rotate(const Mat3& r, Vec3 p);
// p * R^T (a world direction into the rotated frame).
Vec3 RotateInverse(const Mat3& r, Vec3 p);
// p * R + t.
Vec3 TransformPoint(const Transform& t, Vec3 p);
// (p - t) * R^T.
Vec3 InverseTransformPoint(const Transform& t, Vec3 p);
// a applied first, then b.
Transform Multiply(const Transform& a, const Transform& b);
Transform Inverse(const Transform& t);
Mat3 MatrixFromQuat(Quat q);
Quat QuatFromMatrix(const Mat3& m);
Transform MakeTransform(Vec3 position, Quat rotation);
float Length(Vec3 v);
// The box of `local` moved by `t` (the box of its eight corners).
Aabb TransformAabb(const Transform& t, const Aabb& local);
bool AabbOverlaps(const Aabb& a, const Aabb& b);
// True when `inner` lies entirely inside `outer`.
bool AabbContains(const Aabb& outer, const Aabb& inner);

}  // namespace kit
