// The position test of a formation slot, the placements in the open (the
// wedge, the square and the ring) and the formation at any point.
#include <cmath>

#include "ai/actions/action_geometry.h"
#include "ai/actor_handle.h"
#include "ai/ai_soldier.h"
#include "ai/ai_squad.h"
#include "ai/ai_team.h"
#include "ai/ai_tuning.h"
#include "ai/formation_placement.h"
#include "ai/formation_plan.h"
#include "ai/free_positions.h"
#include "ai/nav/nav_cell.h"
#include "ai/nav/nav_region.h"
#include "ai/nav/nav_world.h"
#include "core/math/angles.h"
#include "core/math/vector3_arith.h"
#include "world/game_object.h"

namespace {

// Read from the tuning on each call, so the spacing is not fixed when a formation is created.
float Spacing() { return CAITuning::Get().Float(kAITuningFormationLineFormationSpacing); }
float SnapDistance() { return CAITuning::Get().Float(kAITuningFormationEdgeSelectionSnapDistance); }

// Null without a navigation world, for a point with a NaN or infinite coordinate, or where no
// region is found. The finite check comes first so that a broken point never reaches the region
// search.
CNavRegion* OpenRegionAt(const Vector3& point) {
  CNavWorld* world = CNavWorld::Get();
  if (world == nullptr || !vec3::IsFinite(point)) return nullptr;
  const Vector4 at{point.x, point.y, point.z, 1.0f};
  return CNavWorld::FindRegionAtPoint(world, &at, nullptr, 2.0f);
}

float Distance(const Vector3& a, const Vector3& b) {
  const float dx = a.x - b.x;
  const float dy = a.y - b.y;
  const float dz = a.z - b.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Turns (x, y, z) about the vertical by a: (x cos a + z sin a, y, z cos a - x sin a).
Vector3 Swing(const Vector3& v, float a) {
  // A turn keeps the length and the height, so a swung offset stays as far from the anchor as
  // before. For example (0, 0, 1) swung by -0.05 becomes about (-0.05, 0, 0.999).
  const float c = Cosf(a);
  const float s = Sinf(a);
  return Vector3{v.x * c + v.z * s, v.y, v.z * c - v.x * s};
}

CAITeam* OwnerTeam(const CAIFormation& formation) { return CActorHandle::Resolve(formation.owner); }

// The point is free for the member (by its reservation key): nobody of
// another team stands there and nobody else reserved it.
bool PointFree(CAITeam* team, uint32_t key, const Vector3& point) {
  // Without a team there is no squad whose reservations could be asked and no own side to leave
  // out, so the point passes.
  if (team == nullptr) return true;
  if (CAITeam::IsPositionReserved(team->GetSquad(), key, point, -1.0f)) return false;
  return !CAIIsPositionOccupied(point, team);
}

}  // namespace

// The tests run in order and the first failure ends them: the ground at A, its wall distance, the
// region at B, the line between them, then the spacing. Nothing is written, so a search can call
// it for one candidate after another. Reservations and standing soldiers are not looked at here;
// PointFree covers those.
bool AIIsFormationPositionUsable(const Vector3& a, const Vector3& b, const CAIFormation& formation, int slot,
                                 bool check_other_slots, const CList<Vector3>* extra,
                                 const float* min_wall_distance) {
  CNavWorld* world = CNavWorld::Get();
  CNavRegion* region_a = OpenRegionAt(a);
  if (world == nullptr || region_a == nullptr || region_a->IsFlag6()) return false;
  // A caller's own minimum replaces the tuned snap distance, which applies when none is given.
  const float min_wall = min_wall_distance != nullptr ? *min_wall_distance : SnapDistance();
  if (AIIsNearWall(region_a, a, min_wall)) return false;
  CNavRegion* region_b = OpenRegionAt(b);
  // Both ends must be indoors or both outdoors, so a slot is not split from its reference by a
  // building's threshold.
  if (region_b == nullptr || region_b->IsIndoor() != region_a->IsIndoor()) return false;
  const CAITeam* team = OwnerTeam(formation);
  const CAISoldier* leader = team != nullptr ? team->GetLeaderSoldier() : nullptr;
  const Vector4 at_a{a.x, a.y, a.z, 1.0f};
  const Vector4 at_b{b.x, b.y, b.z, 1.0f};
  // A hit means something blocks the way between the two points. The trace starts in A's region,
  // which is already known, and is given the leader's core, or null when the team has no leader.
  if (world->TraceSegment(&at_a, &at_b, nullptr, false, nullptr, nullptr, leader != nullptr ? leader->core : nullptr,
                          false, nullptr, nullptr, region_a))
    return false;
  // The 0.05 of slack lets slots laid out exactly one spacing apart pass despite rounding: a
  // spacing of 2 accepts anything from 1.95 up.
  const float keep = Spacing() - 0.05f;
  if (check_other_slots) {
    for (int j = 0; j < CAIFormation::kSlots; ++j) {
      // The slot's own offset is skipped, since a point tested at its laid-out place would lie at
      // distance 0 from itself. Inactive slots are still compared.
      if (j == slot) continue;
      if (Distance(a, vec3::Add(b, formation.offsets[j])) < keep) return false;
    }
  }
  if (extra != nullptr) {
    for (const Vector3& point : *extra)
      if (Distance(a, point) < keep) return false;
  }
  return true;
}

// Slots are settled in index order, and each test reads the current offsets. A later slot
// therefore keeps clear of where the earlier ones were moved to, and an earlier one of where the
// later ones were laid out. A slot for which no angle works keeps its laid-out offset.
const CAIFormationPlan* AIFormationPlaceKind4(CAIFormation& formation, const Vector3& point, const Vector3& facing) {
  const bool cached = (formation.flags & CAIFormation::kUseCache) != 0;
  CAIFormationPlan& plan = AIFormationPlanFor(kFormationPlanKind4);
  // A hit replaces the whole formation, anchor included, and skips the search. The non-null return
  // tells the caller so.
  if (cached && plan.Matches(point, facing, formation.owner, formation.kind)) {
    formation = plan.formation;
    return &plan;
  }
  formation.anchor = point;
  CAITeam* team = OwnerTeam(formation);
  for (int i = 0; i < CAIFormation::kSlots; ++i) {
    // The member lookup counts from 1, so formation slot 0 asks for member 1. A missing member
    // leaves the key at 0, and the slot is placed all the same.
    const CAISoldier* member = team != nullptr ? team->FindMemberBySlot(i + 1, true) : nullptr;
    const uint32_t key = member != nullptr ? member->unique_id : 0;
    auto usable = [&](const Vector3& offset) {
      const Vector3 candidate = vec3::Add(formation.anchor, offset);
      return AIIsFormationPositionUsable(candidate, formation.anchor, formation, i, true) &&
             PointFree(team, key, candidate);
    };
    if (usable(formation.offsets[i])) continue;
    Vector3 base = formation.offsets[i];
    // An offset of almost no length would swing onto the same spot at every angle. One spacing
    // along x gives the search a circle to walk: with a spacing of 2, a zero offset becomes (2, 0,
    // 0).
    if (std::sqrt(base.x * base.x + base.y * base.y + base.z * base.z) < 0.1f) base.x += Spacing();
    // The swing goes one way only and stops short of a full turn, about 125 tries. The first
    // usable angle wins, which need not be the smallest move from the laid-out place.
    for (float a = -0.05f; a > -kTwoPi; a -= 0.05f) {
      const Vector3 swung = Swing(base, a);
      if (usable(swung)) {
        formation.offsets[i] = swung;
        break;
      }
    }
  }
  if (cached) plan.Store(formation, formation.owner, facing, point);
  return nullptr;
}

// Inactive slots are not searched, and unlike the wedge the search asks neither for reservations
// nor for soldiers standing there.
const CAIFormationPlan* AIFormationPlaceKind7(CAIFormation& formation, const Vector3& point, const Vector3& facing,
                                              const CList<Vector3>* extra) {
  const bool cached = (formation.flags & CAIFormation::kUseCache) != 0;
  CAIFormationPlan& plan = AIFormationPlanFor(kFormationPlanKind7);
  if (cached && plan.Matches(point, facing, formation.owner, formation.kind)) {
    formation = plan.formation;
    return &plan;
  }
  formation.anchor = point;
  const float snap = SnapDistance();
  CAITeam* team = OwnerTeam(formation);
  for (int i = 0; i < CAIFormation::kSlots; ++i) {
    if (formation.active[i] == 0) continue;
    const Vector3 at = vec3::Add(formation.anchor, formation.offsets[i]);
    if (AIIsFormationPositionUsable(formation.anchor, at, formation, i, true, extra, &snap)) continue;
    // Only the direction of the offset is kept; the ring radius below supplies the length. At r =
    // 1.4 the candidates lie 1.4 from the anchor.
    const Vector3 unit = AIUnit(formation.offsets[i]);
    bool found = false;
    // Rings widen by 0.2 and each is walked all round before the next, so a slot ends on the
    // tightest ring that has a usable point.
    for (float r = 1.0f; r < 5.0f && !found; r += 0.2f) {
      for (float a = -0.1f; a > -kTwoPi; a -= 0.1f) {
        const Vector3 swung = Swing(unit, a);
        const Vector3 candidate = vec3::Add(formation.anchor, Vector3{swung.x * r, swung.y * r, swung.z * r});
        if (AIIsFormationPositionUsable(formation.anchor, candidate, formation, i, true, extra, &snap)) {
          formation.offsets[i] = vec3::Sub(candidate, formation.anchor);
          found = true;
          break;
        }
      }
    }
    // With the cache flag set, a slot that found nothing keeps its laid-out offset, and the plan
    // stores it that way.
    if (!found && !cached && team != nullptr) {
      // The soldier stays where it stands.
      if (const CAISoldier* member = team->FindMemberByOrderWord(static_cast<uint16_t>(i)))
        formation.offsets[i] = vec3::Sub(member->GetPosition(), formation.anchor);
    }
  }
  // Facings come last because they follow the final offsets: an offset points away from the
  // anchor, so its horizontal direction faces outward.
  for (int i = 0; i < CAIFormation::kSlots; ++i) formation.facings[i] = AIHorizontalUnit(formation.offsets[i]);
  // The mirrored layout turns slot 2 inward, the plain one slot 3.
  const int inward = (formation.flags & CAIFormation::kMirrored) != 0 ? 2 : 3;
  const Vector3 out = formation.facings[inward];
  formation.facings[inward] = Vector3{-out.x, -out.y, -out.z};
  if (cached) plan.Store(formation, formation.owner, facing, point);
  return nullptr;
}

// Only the anchor and the facings change; the offsets stay as they were laid out.
void AIFormationPlaceKind5(CAIFormation& formation, const Vector3& point, const CNavCell* edge) {
  formation.anchor = point;
  Vector3 u{0.0f, 0.0f, 1.0f};
  if (edge != nullptr) {
    const Vector3 along = AIHorizontalUnit(vec3::Sub(edge->B(), edge->A()));
    if (along.x != 0.0f || along.z != 0.0f) u = along;
  }
  // A quarter turn of u on the ground: u = (0, 0, 1) gives n = (-1, 0, 0).
  const Vector3 n{-u.z, 0.0f, u.x};
  // Slots 0 and 1 look opposite ways along the edge, 2 and 3 diagonally to the n side. For u = (0,
  // 0, 1) slot 2 faces about (-0.71, 0, 0.71) and slot 3 about (-0.71, 0, -0.71). Any further slot
  // keeps the facing it came with.
  formation.facings[0] = u;
  formation.facings[1] = Vector3{-u.x, 0.0f, -u.z};
  formation.facings[2] = AIUnit(vec3::Add(n, u));
  formation.facings[3] = AIUnit(vec3::Sub(n, u));
  CNavWorld* world = CNavWorld::Get();
  if (world == nullptr) return;
  // Looks one facing's length ahead of each slot, so that nobody is left staring into a wall. A
  // blocked slot faces along n instead, and one off the navigation keeps its facing.
  for (int i = 0; i < CAIFormation::kSlots; ++i) {
    const Vector3 from = vec3::Add(formation.anchor, formation.offsets[i]);
    const Vector3 to = vec3::Add(from, formation.facings[i]);
    CNavRegion* region = OpenRegionAt(from);
    if (region == nullptr) continue;
    const Vector4 a{from.x, from.y, from.z, 1.0f};
    const Vector4 b{to.x, to.y, to.z, 1.0f};
    if (world->TraceSegment(&a, &b, nullptr, false, nullptr, nullptr, nullptr, false, nullptr, nullptr, region))
      formation.facings[i] = n;
  }
}

bool AICompactFormationOnLeader(CAIFormation& formation, float radius) {
  CAITeam* team = OwnerTeam(formation);
  const CAISoldier* leader = team != nullptr ? team->GetLeaderSoldier() : nullptr;
  if (leader == nullptr) return false;
  formation.anchor = leader->GetPosition();
  CList<CGameObject*> units;
  team->CollectSoldierUnits(units, false);
  bool moved = false;
  Vector3 search = formation.anchor;
  for (CGameObject* unit : units) {
    CAISoldier* soldier = GetUnitAISoldier(unit);
    if (soldier == nullptr) continue;
    const int slot = soldier->order_word;
    // The order word serves as the slot index; a soldier whose word is outside the slots is passed
    // over.
    if (slot < 0 || slot >= CAIFormation::kSlots) continue;
    const Vector3 at = soldier->GetPosition();
    if (AIIsWithinReach(at, formation.anchor, radius)) {
      formation.offsets[slot] = vec3::Sub(at, formation.anchor);
      formation.facings[slot] = soldier->GetFacing();
      continue;
    }
    // Out of reach: the nearest free standing place, each one searched
    // round the place found for the one before.
    Vector3 stand = search;
    // The result starts out as the search point, so the offset below has a defined value even if
    // the call leaves it alone. The slot's facing is not touched on this path.
    CAISoldier::FindStandPosition(soldier, stand, search, 1.0f, nullptr);
    formation.offsets[slot] = vec3::Sub(stand, formation.anchor);
    search = stand;
    moved = true;
  }
  units.Clear();
  return moved;
}

const CAIFormationPlan* AIComputeFormationAtPoint(CAIFormation& formation, uint32_t team_handle, const Vector3& point,
                                                  const Vector3* given_facing, const int32_t* region_kind,
                                                  const CNavCell* edge, bool use_cache) {
  CNavWorld* world = CNavWorld::Get();
  const Vector4 at{point.x, point.y, point.z, 1.0f};
  int found_kind = 2;
  CNavCell* found_edge = nullptr;
  const bool found = world != nullptr && vec3::IsFinite(point) &&
                     CNavWorld::FindNearestPoint(world, nullptr, &at, nullptr, nullptr, nullptr, nullptr, &found_edge,
                                                 &found_kind, nullptr, nullptr);
  Vector3 facing{0.0f, 0.0f, 1.0f};
  // A given facing wins, then the team's facing towards the point when ground was found there,
  // else +z.
  if (given_facing != nullptr) {
    facing = *given_facing;
  } else if (found) {
    if (CAITeam* team = CActorHandle::Resolve(team_handle)) facing = team->GetFacingTowards(point);
  }
  CAIFormationPlan& plan = AIFormationPlanFor(kFormationPlanAtPoint);
  // The kind is not chosen yet, so 0 is passed, which matches a plan of any kind.
  if (use_cache && plan.Matches(point, facing, team_handle, 0)) {
    formation = plan.formation;
    return &plan;
  }
  int32_t kind = 2;
  const CNavCell* wall = edge;
  if (region_kind != nullptr) {
    kind = *region_kind;
  } else if (found) {
    kind = found_kind;
    if (wall == nullptr) wall = found_edge;
  }
  formation.Setup(false, use_cache, team_handle, AIFormationKindForTargetKind(kind), facing, facing);
  formation.anchor = point;
  // A wall kind without a wall to stand at forms as in the open.
  if (wall == nullptr && kind != 2 && kind != 5 && kind != 6) {
    // Kinds 2, 5 and 6 need no wall. A kind 3 without one, for instance, is set up again as 2 and
    // goes to the default branch below.
    kind = 2;
    formation.Setup(false, use_cache, team_handle, AIFormationKindForTargetKind(kind), facing, facing);
    formation.anchor = point;
  }
  const float snap = SnapDistance();
  switch (kind) {
    case 0:
    case 1:
    case 4:
    case 7:
      AIFormationSolveAlongEdge(formation, wall, point, facing, facing, snap, 0, 4, false, true);
      break;
    case 3:
      AIFormationPlaceKind3(formation, point, facing, facing, snap, true, wall);
      break;
    case 5:
      AIFormationPlaceKind5(formation, point, wall);
      break;
    case 6:
      // Kind 6 keeps the layout from Setup, without any test of the ground.
      break;
    default:
      AIFormationPlaceKind4(formation, point, facing);
      break;
  }
  if (use_cache) plan.Store(formation, team_handle, facing, point);
  return nullptr;
}
