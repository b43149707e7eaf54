/*
 * Supplies the vector and 2D transform helpers of the HUD. Points are row vectors multiplied from
 * the left, a convention that Multiply2D, Rotate2D and TransformPoint2D share and that must change
 * in all three together.
 */
#include "hud/hud_records.h"

#include <cmath>

#include "hud/hud_draw.h"

// Works per axis, and the caller keeps the velocity between calls. The smooth time must not be 0,
// as it is a divisor. With 0.5 and 0.25 seconds elapsed, x is 1, so 10 at rest moves towards 0 to
// about 7.37.
Vector3 SmoothDamp(const Vector3& target, Vector3* velocity, const Vector3& current, float smooth_time,
                   float elapsed) {
  const float omega = 2.0f / smooth_time;
  const float x = omega * elapsed;
  const float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  float* v[3] = {&velocity->x, &velocity->y, &velocity->z};
  const float c[3] = {current.x, current.y, current.z};
  const float g[3] = {target.x, target.y, target.z};
  float out[3];
  for (int i = 0; i < 3; ++i) {
    const float change = c[i] - g[i];
    const float temp = (*v[i] + omega * change) * elapsed;
    *v[i] = (*v[i] - omega * temp) * e;
    out[i] = g[i] + (change + temp) * e;
  }
  return Vector3{out[0], out[1], out[2]};
}

HUDVector2 ScaleToLength2D(const HUDVector2& v, float length) {
  const float l = std::sqrt(v.x * v.x + v.y * v.y);
  // Catches a zero or NaN length before the division.
  if (!(l > 0.0f)) return HUDVector2{};
  return HUDVector2{v.x * length / l, v.y * length / l};
}

HUDVector2 Normalize2D(const HUDVector2& v) { return ScaleToLength2D(v, 1.0f); }

HUDVector2 MapToScreen(const HUDVector2& point, float reference_width, float reference_height) {
  float w = 0.0f, h = 0.0f;
  HUDScreenSize(&w, &h);
  return HUDVector2{point.x * w / reference_width, point.y * h / reference_height};
}

// The result applies a first and then b, so b also transforms a's offset.
HUDTransform2D Multiply2D(const HUDTransform2D& a, const HUDTransform2D& b) {
  HUDTransform2D r;
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j) r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j];
  for (int j = 0; j < 2; ++j) r.t[j] = a.t[0] * b.m[0][j] + a.t[1] * b.m[1][j] + b.t[j];
  return r;
}

// The turn comes after the transform, so its offset swings round the origin too.
HUDTransform2D Rotate2D(const HUDTransform2D& transform, float angle) {
  HUDTransform2D rotation;
  const float c = std::cos(angle), s = std::sin(angle);
  rotation.m[0][0] = c, rotation.m[0][1] = s;
  rotation.m[1][0] = -s, rotation.m[1][1] = c;
  return Multiply2D(transform, rotation);
}

HUDVector2 TransformPoint2D(const HUDTransform2D& m, const HUDVector2& p) {
  return HUDVector2{p.x * m.m[0][0] + p.y * m.m[1][0] + m.t[0], p.x * m.m[0][1] + p.y * m.m[1][1] + m.t[1]};
}

// Needs no unit vector; straight up gives pi/2, and (0, 1, 1) gives pi/4.
float PitchOfDirection(const Vector3& d) { return std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z)); }
