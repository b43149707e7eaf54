#pragma once
// The target cursor's fire cone: where the shot comes from, where it points,
// where the shooter stands, and the cosine of the cone's half angle. Ten
// 32-bit words, in this order, wherever it is copied or sent.
#include "core/math/math_types.h"

struct FireCone {
  Vector3 origin{0.0f, 0.0f, 0.0f};
  Vector3 direction{0.0f, 0.0f, 0.0f};
  Vector3 shooter_position{0.0f, 0.0f, 0.0f};
  float cos_half_angle = 0.0f;
};
inline constexpr int kFireConeWords = 10;
