/*
 * Provides the vector, matrix, quaternion and ray helpers behind the cameras, all stateless and
 * sharing one convention: matrix row 0 is forward, row 1 up, row 2 side and row 3 the eye, with
 * yaw measured from +x toward +z. The orientation builders derive side and up from forward and the
 * vertical by cross products. The scenery probes all cast through CameraCastRay, which asks the
 * physics manager.
 */
#include "cinematics/camera_geometry.h"

#include <cmath>

#include "core/math/matrix_ops.h"
#include "core/math/quaternion_ops.h"
#include "physics/physics_manager.h"

float Dot3(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
float Length3(const Vector3& v) { return std::sqrt(Dot3(v, v)); }
float FlatLength(const Vector3& v) { return std::sqrt(v.x * v.x + v.z * v.z); }
Vector3 Cross3(const Vector3& a, const Vector3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
Vector3 Unit3(const Vector3& v) {
  const float squared = Dot3(v, v);
  // Vectors shorter than 1e-6 become zero instead of being divided by a tiny length, so the result
  // is not always of unit length.
  if (squared < 1e-12f) return {0.0f, 0.0f, 0.0f};
  const float length = std::sqrt(squared);
  return {v.x / length, v.y / length, v.z / length};
}
Vector3 MatrixRow(const Matrix44& m, int row) { return {m.m[row * 4], m.m[row * 4 + 1], m.m[row * 4 + 2]}; }
void SetMatrixRow(Matrix44& m, int row, const Vector3& v, float w) {
  m.m[row * 4] = v.x;
  m.m[row * 4 + 1] = v.y;
  m.m[row * 4 + 2] = v.z;
  m.m[row * 4 + 3] = w;
}
Vector3 MatrixEye(const Matrix44& m) { return MatrixRow(m, 3); }

void YawPitchOfVector(const Vector3& v, float* yaw, float* pitch) {
  if (yaw != nullptr) *yaw = std::atan2(v.z, v.x);
  if (pitch != nullptr) *pitch = std::atan2(v.y, std::hypot(v.x, v.z));
}
void YawPitchBetween(const Vector3& a, const Vector3& b, float* yaw, float* pitch) {
  // The direction runs from b to a: a = (1, 0, 1) and b at the origin give a yaw of pi/4.
  YawPitchOfVector(a - b, yaw, pitch);
}
float HeadingOf(const Matrix44& m) { return std::atan2(m.m[2], m.m[0]); }

Vector3 DirectionFromYawPitch(float yaw, float pitch) {
  const float cp = std::cos(pitch);
  Vector3 v{std::cos(yaw) * cp, std::sin(pitch), std::sin(yaw) * cp};
  const float length = Length3(v);
  if (length > 0.0f) v = {v.x / length, v.y / length, v.z / length};
  return v;
}

bool FlatUnitVector(const Vector3& v, Vector3* out) {
  const float length = FlatLength(v);
  if (length < 1e-6f) {
    *out = {0.0f, 0.0f, 0.0f};
    return false;
  }
  *out = {v.x / length, 0.0f, v.z / length};
  return true;
}

void SideVector(const Vector3& forward, Vector3* out) {
  // This is forward crossed with the vertical: (1, 0, 0) gives (0, 0, 1). A vertical forward has
  // no such side, so the x axis stands in below.
  const Vector3 side{-forward.z, 0.0f, forward.x};
  const float squared = Dot3(side, side);
  if (squared < 1e-12f) {
    *out = {1.0f, 0.0f, 0.0f};
    return;
  }
  const float length = std::sqrt(squared);
  *out = {side.x / length, 0.0f, side.z / length};
}

void ClampVectorLength(Vector3* v, float maximum) {
  if (maximum <= 0.0f) {
    *v = {0.0f, 0.0f, 0.0f};
    return;
  }
  const float squared = Dot3(*v, *v);
  if (squared <= maximum * maximum) return;
  float r = 1.0f / std::sqrt(squared);
  // One Newton step sharpens the reciprocal square root. For length 5 and maximum 2, r is 0.2 and
  // the vector is scaled by 0.4.
  r = r * (3.0f - squared * r * r) * 0.5f;
  *v = *v * (r * maximum);
}

void Vec2Normalize(float pair[2]) {
  const float length = std::sqrt(pair[0] * pair[0] + pair[1] * pair[1]);
  // Written as a negation so that a NaN length also takes the zero branch.
  if (!(length > 0.0f)) {
    pair[0] = 0.0f;
    pair[1] = 0.0f;
    return;
  }
  pair[0] = pair[0] / length;
  pair[1] = pair[1] / length;
}

void QuaternionMultiply(Quaternion* a, const Quaternion& b) {
  // The product replaces *a, so its old value is copied before the first component is overwritten.
  const Quaternion q = *a;
  a->x = q.w * b.x + q.x * b.w + q.y * b.z - q.z * b.y;
  a->y = q.w * b.y - q.x * b.z + q.y * b.w + q.z * b.x;
  a->z = q.w * b.z + q.x * b.y - q.y * b.x + q.z * b.w;
  a->w = q.w * b.w - q.x * b.x - q.y * b.y - q.z * b.z;
}

Vector3 TurnAboutVertical(const Vector3& v, float angle) {
  Matrix44 yaw;
  Mat4FromYaw(&yaw, angle);
  const Vector4 in{v.x, v.y, v.z, 0.0f};
  Vector4 out;
  Mat4RotateVector(&out, &yaw, &in);
  return {out.x, out.y, out.z};
}

void OrientationFromYawPitch(float yaw, float pitch, Matrix44* m) {
  const Vector3 forward = DirectionFromYawPitch(yaw, pitch);
  const Vector3 side = Unit3(Cross3(forward, V3(0.0f, 1.0f, 0.0f)));
  const Vector3 up = Unit3(Cross3(side, forward));
  SetMatrixRow(*m, 0, forward, 0.0f);
  SetMatrixRow(*m, 1, up, 0.0f);
  SetMatrixRow(*m, 2, side, 0.0f);
}

void OrientationLookingAlong(const Vector3& a, const Vector3& b, Matrix44* m) {
  const Vector3 d = a - b;
  // Coinciding points, or a vertical line between them below, leave the matrix as it was, so the
  // caller should pass one that already holds a usable orientation.
  if (Dot3(d, d) < 1e-12f) return;
  const Vector3 forward = Unit3(d);
  const Vector3 cross = Cross3(forward, V3(0.0f, 1.0f, 0.0f));
  if (Dot3(cross, cross) < 1e-12f) return;
  const Vector3 side = Unit3(cross);
  const Vector3 up = Unit3(Cross3(side, forward));
  SetMatrixRow(*m, 0, forward, 0.0f);
  SetMatrixRow(*m, 1, up, 0.0f);
  SetMatrixRow(*m, 2, side, 0.0f);
}

void LookAtMatrix(const Vector3& eye, const Vector3& target, Matrix44* m) {
  // The target goes first because forward runs from the second point to the first. Only the eye
  // row is certain to be written.
  OrientationLookingAlong(target, eye, m);
  SetMatrixRow(*m, 3, eye, 1.0f);
}

void BlendCameraMatrices(Matrix44* out, const Matrix44& to, const Matrix44& from, float t) {
  if (t <= 1e-6f) {
    *out = from;
    return;
  }
  if (t >= 0.99999899f) {
    *out = to;
    return;
  }
  Quaternion qFrom, qTo, q;
  QuaternionFromMatrix(&qFrom, &from);
  QuaternionFromMatrix(&qTo, &to);
  // The slerp gives its second operand at 0 and its first at 1.
  QuaternionSlerp(&q, &qTo, &qFrom, t);
  QuatNormalize(&q);
  const Vector3 a = MatrixEye(from);
  const Vector3 position = a + (MatrixEye(to) - a) * t;
  const Vector4 p{position.x, position.y, position.z, 1.0f};
  // The output is written last, after both inputs have been read, so it may be the same matrix as
  // either of them.
  MatrixFromQuaternion(out, &q, &p);
}

bool CameraCastRay(const Vector3& from, const Vector3& to, uint32_t filter, Vector3* point, Vector3* normal) {
  const Vector4 a{from.x, from.y, from.z, 1.0f};
  const Vector4 b{to.x, to.y, to.z, 1.0f};
  RayHit hit;
  hit.request = 0x3;
  // On a miss the point and normal are left untouched, so callers must test the result before
  // using them.
  if (!CPhysicsManager::Get().CastRay(&a, &b, &hit, filter, 0)) return false;
  if (point != nullptr) *point = hit.point;
  if (normal != nullptr) *normal = hit.normal;
  return true;
}

bool CameraRayHit(const Vector3& from, const Vector3& to, Vector3* point, Vector3* normal) {
  return CameraCastRay(from, to, 15, point, normal);
}

void PullBackFromScenery(const Vector3& from, const Vector3& to, Vector3* out, float margin) {
  *out = to;
  const Vector3 d = Unit3(to - from);
  Vector3 point;
  // The ray runs past the goal by the margin to catch a wall just behind it. With a goal 4 away
  // and margin 0.5, a hit at 4.2 gives 3.7, while a hit beyond 4.5 changes nothing.
  if (CameraCastRay(from, to + d * margin, 15, &point, nullptr)) *out = point - d * margin;
}

// Casts one centre ray and `rays` more on each side, and returns the shortest distance found. With
// no hit that is wanted plus margin, not wanted. `centre` takes the middle ray's value alone.
float ProbeFreeDistance(const Vector3& pivot, const Vector3& direction, float wanted, float margin,
                        int32_t rays, float fanAngle, float falloff, float* centre) {
  const float length = wanted + margin;
  float result = length;
  Vector3 point;
  float value = length;
  if (CameraCastRay(pivot, pivot + direction * length, 15, &point, nullptr))
    value = Length3(point - pivot) - margin;
  if (centre != nullptr) *centre = value;
  if (value < result) result = value;
  for (int side = -1; side <= 1; side += 2) {
    float weight = 1.0f;
    for (int32_t k = 0; k < rays; ++k) {
      const Vector3 turned = TurnAboutVertical(direction, static_cast<float>(side * (k + 1)) * fanAngle);
      if (CameraCastRay(pivot, pivot + turned * length, 15, &point, nullptr)) {
        const float h = Length3(point - pivot);
        // Outer rays count less, as the weight shrinks by the falloff. With wanted 4, margin 0.5
        // and a hit at 3, weight 1 gives 2.5 and weight 0.5 gives 3.25.
        const float ray = length - (length - h) * weight - margin;
        if (ray < result) result = ray;
      }
      weight = weight * falloff;
    }
  }
  return result;
}

uint32_t XorWords(const uint32_t* words, uint32_t byteCount) {
  uint32_t value = 0;
  // Bytes after the last whole word are ignored: 10 bytes fold two words. Word order does not
  // matter, and equal pairs cancel out.
  for (uint32_t i = 0; i < byteCount / 4; ++i) value ^= words[i];
  return value;
}
