/*
 * Turns directions into headings and wraps, subtracts and blends angles, without any shared state.
 * The two vector functions subtract headings that are already wrapped and wrap again, because the
 * difference can be negative. AngleDifference and WrapAngle centre their results on zero instead.
 */
#include "core/math/angles.h"

#include <cmath>

float Atan2f(float y, float x) { return std::atan2(y, x); }
float Acosf(float x) { return std::acos(x); }
float Asinf(float x) { return std::asin(x); }
float Sinf(float x) { return std::sin(x); }
float Cosf(float x) { return std::cos(x); }

float WrapHeading(float heading) {
  // The product is rounded to single precision like every other operation;
  // the floor is taken in double precision.
  const float turns = heading * 0.15915494f;
  // Floor, not truncation, so negative headings move up: -1 gives -0.159 turns, floor -1, and -1 +
  // 6.283 = 5.283.
  const float whole = static_cast<float>(std::floor(static_cast<double>(turns)));
  return heading - whole * kTwoPi;
}

float DirectionHeading(const Vector4* v) { return WrapHeading(-Atan2f(v->z, v->x)); }

float VectorHeading(const Vector4* a, const Vector4* b) {
  return WrapHeading(DirectionHeading(b) - DirectionHeading(a));
}

float VectorHeadingReverse(const Vector4* a, const Vector4* b) {
  return WrapHeading(DirectionHeading(a) - DirectionHeading(b));
}

float AngleDifference(float a, float b) {
  const float d = b - a;
  const double pi = kPi;
  const double two_pi = kTwoPi;
  if (d > kPi) {
    // The shift by pi before fmod is undone after it. For d = 4, 7.142 leaves 0.858, and minus pi
    // that is -2.283, the same as 4 - 2 pi.
    const float shifted = d + kPi;
    return static_cast<float>(std::fmod(static_cast<double>(shifted), two_pi) - pi);
  }
  if (d < -kPi) {
    const float shifted = d - kPi;
    return static_cast<float>(std::fmod(static_cast<double>(shifted), two_pi) + pi);
  }
  return d;
}

float AngleSlerp(float a, float b, float fullTurn, float t) {
  // Scales a full turn to pi, so the vectors below stand at half angles and angles one full turn
  // apart give opposite vectors.
  const float k = kPi / fullTurn;
  const float ca = std::cos(k * a);
  const float sa = std::sin(k * a);
  float cb = std::cos(k * b);
  float sb = std::sin(k * b);
  float c = ca * cb + sa * sb;
  // A negative cosine means the longer way round, so b is replaced by its opposite. From 10 to 350
  // with a full turn of 360, the half angles 5 and 175 degrees become 5 and -5, and t = 0.5 gives
  // 0.
  if (c < 0.0f) {
    cb = -cb;
    sb = -sb;
    c = -c;
  }
  float wa;
  float wb;
  // Nearly equal directions make sin(omega) almost 0, so linear weights avoid the division.
  if (1.0f - c < 0.0001f) {
    wa = 1.0f - t;
    wb = t;
  } else {
    const float omega = Acosf(c);
    const float s = std::sin(omega);
    wa = std::sin((1.0f - t) * omega) / s;
    wb = std::sin(t * omega) / s;
  }
  return Atan2f(wa * sa + wb * sb, wa * ca + wb * cb) / k;
}

float WrapAngle(float angle) {
  if (angle > kPi) return std::fmod(angle + kPi, 2.0f * kPi) - kPi;
  if (angle < -kPi) return std::fmod(angle - kPi, 2.0f * kPi) + kPi;
  return angle;
}
