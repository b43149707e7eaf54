/*
 * Sorts the direction of travel against the facing, both taken in the ground plane, into a code
 * from 0 (ahead) to 8 (behind).
 */
#include <algorithm>
#include <cmath>

#include "ai/ai_soldier.h"

int32_t CAISoldier::ClassifyMoveDirection(const Vector3& facing, const Vector3& travel, bool flag) {
  (void)flag;
  const float facing_length = std::sqrt(facing.x * facing.x + facing.z * facing.z);
  const float travel_length = std::sqrt(travel.x * travel.x + travel.z * travel.z);
  if (!(facing_length > 0.0f) || !(travel_length > 0.0f)) return 0;
  const float fx = facing.x / facing_length, fz = facing.z / facing_length;
  const float tx = travel.x / travel_length, tz = travel.z / travel_length;
  const float dot = std::clamp(fx * tx + fz * tz, -1.0f, 1.0f);
  const float angle = std::acos(dot);
  if (!std::isfinite(angle)) return 0;
  // The side the travel lies on, by the sign of the horizontal cross term.
  const float cross = fx * tz - fz * tx;
  const bool right = cross < 0.0f;
  if (angle < 0.52f) return 0;
  // Facing (0, 1) and travel (0.6, 0.8) in x and z give an angle of 0.64 and a cross of -0.6, so
  // code 1.
  if (angle < 0.79f) return right ? 1 : 2;
  if (angle < 1.31f) return 3;
  if (angle < 1.83f) return 4;
  if (angle < 2.35f) return 5;
  if (angle < 2.61f) return right ? 6 : 7;
  return 8;
}
