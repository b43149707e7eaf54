#include "ai/actions/soldier_take_cover_action.h"

#include "ai/nav/nav_cell.h"
#include "ai/nav/nav_world.h"
#include "core/debug/stand_in.h"

namespace {

// A claim keeps others this far away.
constexpr float kClaimRadius = 1.0f;
// The cover point stands off its wall by this much.
constexpr float kWallStandOff = 0.5f;

float HorizontalDistanceSquared(const Vector3& a, const Vector3& b) {
  const float dx = b.x - a.x;
  const float dz = b.z - a.z;
  const float xx = dx * dx;
  const float zz = dz * dz;
  return xx + zz;
}

}  // namespace

bool CAISoldierTakeCoverAction::Setup() {
  NoteStandIn("CAISoldierTakeCoverAction::Init");
  state = 0;
  const CAISoldierTakeCoverActionRequest& request = GetRequest();
  CNavWorld* world = CNavWorld::Get();
  if (world == nullptr) return true;
  const Vector4 at{request.search_point.x, request.search_point.y, request.search_point.z, 1.0f};
  CNavCell* cell = nullptr;
  Vector4 nearest{};
  if (!CNavWorld::FindNearestPoint(world, nullptr, &at, nullptr, nullptr, nullptr, nullptr, &cell, nullptr,
                                   nullptr, &nearest) ||
      cell == nullptr) {
    return true;
  }
  Vector4 inward{};
  cell->InwardNormal(&inward);
  const Vector3 point{nearest.x + kWallStandOff * inward.x, nearest.y, nearest.z + kWallStandOff * inward.z};
  const float reach = request.distance;
  if (HorizontalDistanceSquared(point, request.search_point) > reach * reach) return true;
  if (request.claimed != nullptr) {
    for (const Vector3& claim : *request.claimed) {
      if (HorizontalDistanceSquared(point, claim) < kClaimRadius * kClaimRadius) return true;
    }
  }
  cover_point = point;
  state |= kCoverFound;
  return true;
}
