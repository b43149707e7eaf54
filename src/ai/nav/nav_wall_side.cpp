/*
 * Tells which way along a wall a move runs, provided that both of its ends keep to one side of the
 * wall and within a limit of its line. Heights play no part, and `side` is written only when the
 * result is true.
 */
#include <cmath>

#include "ai/nav/nav_cell.h"
#include "ai/nav/nav_world.h"
#include "core/math/vector3_arith.h"

namespace {
// How near the wall's line a point may stand and count as on either side.
constexpr float kOnLine = 0.05f;
}  // namespace

bool CNavWorld::TestWallSide(const CNavWorld* world, const CNavCell* wall, const Vector3& position,
                             const Vector3& destination, const CNavCell* route_region, float limit, bool flag_a,
                             bool flag_b, bool& side) {
  (void)world;
  (void)route_region;
  (void)flag_a;
  (void)flag_b;
  if (wall == nullptr) return false;
  const Vector3 along = vec3::Sub(wall->B(), wall->A());
  const Vector3 flat = vec3::Unit(Vector3{along.x, 0.0f, along.z});
  if (flat.x == 0.0f && flat.z == 0.0f) return false;
  const Vector3 normal{-flat.z, 0.0f, flat.x};
  const float from = vec3::Dot(vec3::Sub(position, wall->A()), normal);
  const float to = vec3::Dot(vec3::Sub(destination, wall->A()), normal);
  // Only a clear change of side fails: distances 0.5 and -0.02 still count as one side, 0.5 and
  // -0.1 do not.
  if ((from > kOnLine && to < -kOnLine) || (from < -kOnLine && to > kOnLine)) return false;
  if (std::fabs(from) > limit || std::fabs(to) > limit) return false;
  // True when the move runs from A towards B, or straight across.
  side = vec3::Dot(vec3::Sub(destination, position), flat) >= 0.0f;
  return true;
}
