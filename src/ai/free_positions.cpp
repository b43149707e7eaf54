// Free positions: the test that a point is walkable, away from the edge, on
// the soldier's floor and not taken; the searches built on it (rings around
// a point, a group shifted together, a stand point at a distance from a
// target); and the test that no squadmate stands in the line of fire.
#include "ai/free_positions.h"

#include <cmath>

#include "ai/actor_handle.h"
#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_squad.h"
#include "ai/ai_team.h"
#include "ai/ai_tuning.h"
#include "ai/nav/nav_region.h"
#include "ai/nav/nav_world.h"
#include "world/core.h"
#include "world/game_object.h"

namespace {

constexpr float kRingEdgeClearance = 0.8f;
constexpr float kLeastStandDistance = 0.5f;
constexpr float kStandRingStep = 0.25f;
// Ends the search of FindStandPosition together with its count of twelve: rings 0.25 apart reach
// 2.75 beyond the asked distance, and the next would be at 3.0.
constexpr float kStandRingsBeyond = 3.0f;
constexpr float kStandAngleStep = 0.05f;
constexpr float kFriendlyFireReach = 4.5f;
constexpr int kMaxSquadMembers = 128;

// Null stands for both no world and a point off the mesh, so a region returned here also proves
// that the world exists.
CNavRegion* FreeRegionAt(const Vector3& point) {
  CNavWorld* world = CNavWorld::Get();
  if (world == nullptr) return nullptr;
  const Vector4 at{point.x, point.y, point.z, 1.0f};
  return CNavWorld::FindRegionAtPoint(world, &at, nullptr, 2.0f);
}

float FreeSpacing() { return CAITuning::Get().Float(kAITuningFormationLineFormationSpacing); }

// The test the ring searches share.
bool RingCandidateFree(const Vector3& candidate, const CList<Vector3>* reserved, CAISoldier* soldier) {
  // Without a soldier no place is anyone's own.
  const Vector3 origin = soldier != nullptr ? soldier->GetPosition() : Vector3{NAN, NAN, NAN};
  // The NaN origin used without a soldier fails every comparison, so the exemption for the origin
  // cannot apply and the floor test is skipped. Occupants are tested at one formation spacing; a
  // straight walk is not asked for.
  return AIIsPositionFree(origin, soldier, candidate, false, nullptr, reserved, kRingEdgeClearance, true, false,
                          false, FreeSpacing(), true);
}

// A ring step that never advances the radius cannot search.
bool UsableStep(float step) { return std::isfinite(step) && step > 0.0f; }

}  // namespace

float AIConeCosineForWidth(const Vector3& a, const Vector3& b) {
  const float dx = b.x - a.x;
  const float dz = b.z - a.z;
  const float d = std::sqrt(dx * dx + dz * dz);
  // Closer than 0.1 the angle means nothing, and -1.5 lies below any cosine, so a friend this near
  // counts as in the way in whatever direction. Beyond that it is the cosine of the angle that a
  // half width of 0.4 fills: about 0.707 at 0.4 and 0.995 at 4.
  if (d < 0.1f) return -1.5f;
  return std::cos(std::atan(0.4f / d));
}

bool AIIsInLineOfFire(const Vector3& reference, const Vector3& target, const Vector3& e) {
  float ux = target.x - reference.x;
  float uz = target.z - reference.z;
  const float u_length = std::sqrt(ux * ux + uz * uz);
  if (!(u_length > 0.0f)) return false;
  ux /= u_length;
  uz /= u_length;
  // The direction to the friend is taken across the ground, as the shot's.
  const float ex = e.x - reference.x;
  const float ey = e.y - reference.y;
  const float ez = e.z - reference.z;
  const float flat = std::sqrt(ex * ex + ez * ez);
  if (!(flat > 0.0f)) return false;
  const float dot = (ex * ux + ez * uz) / flat;
  const float distance = std::sqrt(ex * ex + ey * ey + ez * ez);
  // The 0.1 widens the cone: at a distance of 4 the limit is about 0.895, some 26 degrees either
  // side. The direction ignores height but the distance includes it. The target's own distance
  // plays no part, so a friend behind the target counts too when nearer than 4.5.
  return dot > AIConeCosineForWidth(reference, e) - 0.1f && distance < kFriendlyFireReach;
}

// False also when no wall is found or there is no region, so missing data reads as far from a
// wall. A wall at exactly the minimum distance is not near.
bool AIIsNearWall(CNavRegion* region, const Vector3& point, float min_distance) {
  CNavWorld* world = CNavWorld::Get();
  if (world == nullptr || region == nullptr) return false;
  const Vector4 at{point.x, point.y, point.z, 1.0f};
  float wall = 1e36f;
  CNavCell* cell = nullptr;
  return CNavWorld::FindNearestPoint(world, region, &at, nullptr, nullptr, nullptr, &wall, &cell, nullptr, nullptr,
                                     nullptr) &&
         cell != nullptr && wall < min_distance;
}

// Runs the tests in order and stops at the first that fails. The order matters for the origin: it
// must be on permitted ground, but is then accepted without regard to walls, floor, reservations
// or occupants.
bool AIIsPositionFree(const Vector3& origin, const CAISoldier* soldier, const Vector3& candidate, bool any_level,
                      const CAISoldier* excluded, const CList<Vector3>* reserved, float edge_clearance,
                      bool check_occupants, bool check_path, bool ignore_own_fire_team, float occupant_radius,
                      bool allow_steep) {
  if (!std::isfinite(candidate.x) || !std::isfinite(candidate.y) || !std::isfinite(candidate.z)) return false;
  // 1.
  CNavWorld* world = CNavWorld::Get();
  CNavRegion* region = FreeRegionAt(candidate);
  if (region == nullptr || region->IsFlag6()) return false;
  if (!allow_steep && region->IsFlag3()) return false;
  // 2. The origin itself is free.
  if (std::fabs(candidate.x - origin.x) <= 0.001f && std::fabs(candidate.y - origin.y) <= 0.001f &&
      std::fabs(candidate.z - origin.z) <= 0.001f)
    return true;
  // 3. Away from the edge.
  if (AIIsNearWall(region, candidate, edge_clearance)) return false;
  // 4. On the origin's floor.
  const bool origin_known = std::isfinite(origin.x) && std::isfinite(origin.y) && std::isfinite(origin.z);
  // An origin that is not finite or lies off the mesh has no region, and then neither the floor
  // test nor the straight walk can reject the candidate.
  CNavRegion* origin_region = origin_known ? FreeRegionAt(origin) : nullptr;
  if (!any_level && origin_region != nullptr && origin_region->IsIndoor() != region->IsIndoor()) return false;
  // 5. Reachable in a straight walk.
  if (check_path && origin_region != nullptr) {
    const Vector4 from{origin.x, origin.y, origin.z, 1.0f};
    const Vector4 at{candidate.x, candidate.y, candidate.z, 1.0f};
    if (world->TestSegment(&from, &at, nullptr, false, nullptr, nullptr, soldier != nullptr ? soldier->core : nullptr,
                           false, nullptr, nullptr, origin_region))
      return false;
  }
  // 6. Not promised to another and nobody standing there.
  if (check_occupants) {
    // Reserved points are kept one formation spacing away, while soldiers are kept at the caller's
    // occupant_radius; the two distances are independent.
    const float spacing = FreeSpacing();
    if (reserved != nullptr) {
      for (const Vector3& point : *reserved)
        if (AIIsWithinReach(point, candidate, spacing)) return false;
    }
    const CAITeam* own_team = soldier != nullptr && soldier->GetTeam() != nullptr ? soldier->GetTeam()->GetFireTeam()
                                                                                 : nullptr;
    for (CGameObject* unit : CAIManager::Get().SoldierUnitArray()) {
      const CAISoldier* other = GetUnitAISoldier(unit);
      // The soldier who is to move does not block his own place, nor does the excluded one, and an
      // incapacitated soldier holds none.
      if (other == nullptr || other == soldier || other == excluded || other->IsIncapacitated()) continue;
      if (ignore_own_fire_team && own_team != nullptr && other->GetTeam() != nullptr &&
          other->GetTeam()->GetFireTeam() == own_team)
        continue;
      if (AIIsWithinReach(other->GetEyePosition(), candidate, occupant_radius)) return false;
    }
  }
  return true;
}

// Tries the position itself, then rings outwards, so the result is on the smallest ring with a
// free place. The position is changed on success alone, and its height is kept throughout.
bool CAISoldier::FindFreePositionOnRings(Vector3& position, float largest_radius, float step,
                                         const CList<Vector3>* reserved, CAISoldier* soldier) {
  if (RingCandidateFree(position, reserved, soldier)) return true;
  if (!UsableStep(step) || !(largest_radius >= step)) return false;
  for (float r = step; r <= largest_radius; r += step) {
    // Dividing by the radius keeps neighbours on a ring about one step apart along the arc. The
    // first ring steps by 1 radian and tries 7 places, the second by 0.5 and tries 13.
    const float angle_step = step / r;
    for (float a = -kPi; a < kPi; a += angle_step) {
      const Vector3 candidate{position.x + r * std::sin(a), position.y, position.z + r * std::cos(a)};
      if (RingCandidateFree(candidate, reserved, soldier)) {
        position = candidate;
        return true;
      }
    }
  }
  return false;
}

// Shifts all the points by one common offset, which keeps the group's shape, and takes the first
// offset at which each point is free. The points are not tested against each other. An empty list
// succeeds at once, and on failure the list is unchanged.
bool CAISoldier::FindFreeOffsetForGroup(CList<Vector3>& points, float largest_radius, float step,
                                        const CList<Vector3>* reserved, CAISoldier* soldier) {
  auto all_free = [&](float ox, float oz) {
    for (const Vector3& point : points) {
      if (!RingCandidateFree(Vector3{point.x + ox, point.y, point.z + oz}, reserved, soldier)) return false;
    }
    return true;
  };
  if (all_free(0.0f, 0.0f)) return true;
  if (!UsableStep(step) || !(largest_radius >= step)) return false;
  for (float r = step; r <= largest_radius; r += step) {
    const float angle_step = step / r;
    for (float a = -kPi; a < kPi; a += angle_step) {
      const float ox = r * std::sin(a);
      const float oz = r * std::cos(a);
      if (all_free(ox, oz)) {
        for (Vector3& point : points) {
          point.x += ox;
          point.z += oz;
        }
        return true;
      }
    }
  }
  return false;
}

// Looks for a place at the given distance from the target, preferring the soldier's side. There is
// no failure result: out keeps the target's own position when nothing is found or the soldier is
// null.
void CAISoldier::FindStandPosition(CAISoldier* soldier, Vector3& out, const Vector3& target, float distance,
                                   const CList<Vector3>* reserved) {
  out = target;
  if (soldier == nullptr || !std::isfinite(distance)) return;
  // 1.
  if (distance < kLeastStandDistance) distance = kLeastStandDistance;
  const bool target_on_nav = FreeRegionAt(target) != nullptr;
  const Vector3 from = soldier->GetPosition();
  // The direction runs from the target to the soldier and includes height, so candidates rise or
  // fall with it. A soldier exactly at the target gets +z instead.
  float ux = from.x - target.x;
  float uy = from.y - target.y;
  float uz = from.z - target.z;
  const float length = std::sqrt(ux * ux + uy * uy + uz * uz);
  if (length > 0.0f) {
    ux /= length;
    uy /= length;
    uz /= length;
  } else {
    ux = 0.0f;
    uy = 0.0f;
    uz = 1.0f;
  }
  const float edge = CAITuning::Get().Float(kAITuningFormationEdgeSelectionSnapDistance);
  auto accept = [&](const Vector3& candidate) {
    if (FreeRegionAt(candidate) == nullptr) return false;
    // With the target off the mesh there is no floor or straight walk to test against, so a
    // candidate on the mesh is enough. Otherwise it must be reachable in a straight walk from the
    // target, not from the soldier.
    if (!target_on_nav) return true;
    return AIIsPositionFree(target, soldier, candidate, false, nullptr, reserved, edge, true, true, false, FreeSpacing(),
                            true);
  };
  // 2. Twelve rings, each swept ahead of the soldier first, then all round.
  for (int ring = 0; ring < 12; ++ring) {
    const float extra = kStandRingStep * static_cast<float>(ring);
    const float reach = distance + extra;
    const float ox = ux * reach;
    const float oy = uy * reach;
    const float oz = uz * reach;
    auto candidate_at = [&](float a) {
      // Turns the offset about the vertical axis; angle 0 is straight towards the soldier.
      return Vector3{target.x + std::sin(a) * oz + std::cos(a) * ox, target.y + oy,
                     target.z + std::cos(a) * oz - std::sin(a) * ox};
    };
    for (int i = 0;; ++i) {
      // Runs from 45 degrees on one side to 45 on the other in 32 angles, so the first place
      // accepted may be well off the straight line to the soldier. Multiplying the index avoids
      // adding up rounding errors.
      const float a = -kPi / 4.0f + kStandAngleStep * static_cast<float>(i);
      if (!(a < kPi / 4.0f)) break;
      const Vector3 candidate = candidate_at(a);
      if (accept(candidate)) {
        out = candidate;
        return;
      }
    }
    for (int i = 0;; ++i) {
      const float a = kStandAngleStep * static_cast<float>(i);
      if (!(a < 2.0f * kPi)) break;
      const Vector3 candidate = candidate_at(a);
      if (accept(candidate)) {
        out = candidate;
        return;
      }
    }
    if (!(extra + kStandRingStep < kStandRingsBeyond)) break;
  }
}

bool CAISoldier::CanFireAt(const Vector3& target, const Vector3& origin, int32_t) const {
  return IsFireLineClearOfFriends(target, &origin, nullptr, false);
}

// Needs a clear shot, unless skip_ray is set, and then no squadmate in the line of fire whose
// stance blocks it. Without a squad for the soldier's faction the second part passes.
bool CAISoldier::IsFireLineClearOfFriends(const Vector3& target, const Vector3* from, const int32_t* posture,
                                          bool skip_ray) const {
  // 1.
  if (!skip_ray) {
    Vector3 origin = GetFirePoint(false);
    // Only x and z come from the caller; the height stays that of the soldier's fire point.
    if (from != nullptr) origin = Vector3{from->x, origin.y, from->z};
    if (!IsShotClear(target, &origin, false)) return false;
  }
  // 2. The squad's members.
  const CAISquad* squad = core != nullptr ? CAIManager::Get().FindSquadByName(core->GetFaction()) : nullptr;
  if (squad == nullptr) return true;
  const Vector3 reference = from != nullptr ? *from : GetPosition();
  // 4. The shooter's stance: a standing shooter fires over a kneeling friend.
  const int shooter_class = posture != nullptr ? (*posture == 0 || *posture == 1 ? 2 : 1) : GetStanceClass();
  int seen = 0;
  bool clear = true;
  for (uint32_t handle : squad->team_handles) {
    CAITeam* team = CActorHandle::Resolve(handle);
    if (team == nullptr || team->IsBuddyTeam()) continue;
    CList<CGameObject*> units;
    team->CollectSoldierUnits(units, false);
    for (CGameObject* unit : units) {
      // The count runs on across the teams, so at most 128 units are examined in the whole squad.
      if (!clear || ++seen > kMaxSquadMembers) break;
      const CAISoldier* member = GetUnitAISoldier(unit);
      if (member == nullptr || member == this || !member->CanTakeOrder()) continue;
      if (AIIsInLineOfFire(reference, target, member->GetEyePosition()) &&
          shooter_class <= member->GetStanceClass())
        clear = false;
    }
    units.Clear();
    if (!clear) return false;
  }
  return true;
}
