/*
 * Plans how a soldier reaches a casualty to carry it, and finds team members by whether they are
 * carrying. AIPlanCarryFormation gets an approach point from AIFindCarryApproachPoint, which tests
 * four spots around the body against the navigation regions and keeps the nearest usable one, then
 * lays out a ring formation with the carrier's slot on that point. The last approach is kept in
 * one cache shared by all callers, which local calls may reuse.
 */
#include "ai/carry_planning.h"

#include <cmath>

#include "ai/actor_handle.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "ai/formation.h"
#include "ai/formation_placement.h"
#include "ai/nav/nav_region.h"
#include "ai/nav/nav_world.h"
#include "characters/soldier.h"
#include "core/containers/list.h"

namespace {

// The last approach computed, whoever asked for it.
struct CarryApproachCache {
  Vector3 casualty{0.0f, 0.0f, 0.0f};
  Vector3 carrier{0.0f, 0.0f, 0.0f};
  Vector3 point{0.0f, 0.0f, 0.0f};
  int32_t side = 0;
  bool valid = false;
};

CarryApproachCache& CarryCache() {
  // One instance for the whole program: planning for one team overwrites what another team left
  // here.
  static CarryApproachCache cache;
  return cache;
}

constexpr float kCarryRegionTolerance = 2.0f;

// y set to 0, then normalised; a null vector stays null.
Vector3 CarryFlattened(const Vector3& v) {
  // The height plays no part in the length: (3, 5, 4) gives (0.6, 0, 0.8). A purely vertical
  // vector has length 0 here and also comes back null, which avoids the division by zero.
  const float length = std::sqrt(v.x * v.x + v.z * v.z);
  if (length == 0.0f) return Vector3{0.0f, 0.0f, 0.0f};
  return Vector3{v.x / length, 0.0f, v.z / length};
}

// Compares axis by axis, so the tolerance describes a box and not a sphere.
bool CarryNear(const Vector3& a, const Vector3& b, float tolerance) {
  return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance && std::fabs(a.z - b.z) <= tolerance;
}

CNavRegion* CarryRegionAt(const Vector3& point) {
  const Vector4 at{point.x, point.y, point.z, 1.0f};
  return CNavWorld::FindRegionAtPoint(CNavWorld::Get(), &at, nullptr, kCarryRegionTolerance);
}

bool IsCandidateUsable(const Vector3& candidate, const Vector3& carrier) {
  CNavRegion* region = CarryRegionAt(candidate);
  if (region == nullptr || region->IsFlag6() || region->IsFlag3()) return false;
  // A carrier already standing on the spot may use it whatever the clearance or the indoor state.
  if (CarryNear(candidate, carrier, 0.001f)) return true;
  const Vector4 at{candidate.x, candidate.y, candidate.z, 1.0f};
  float distance = 0.0f;
  // When no nearest point is found there is nothing to keep clear of, and the candidate goes on to
  // the last test.
  if (CNavWorld::FindNearestPoint(CNavWorld::Get(), region, &at, nullptr, nullptr, nullptr, &distance, nullptr,
                                  nullptr, nullptr, nullptr) &&
      distance < kCarryWallClearance)
    return false;
  const CNavRegion* carrier_region = CarryRegionAt(carrier);
  // Both ends must be indoors or both outdoors. A carrier outside every region does not rule the
  // candidate out.
  return carrier_region == nullptr || carrier_region->IsIndoor() == region->IsIndoor();
}

Vector3 CarryNeckPoint(const CAISoldier* soldier) {
  CSoldier* body = soldier->SoldierCharacter();
  return body != nullptr ? body->GetNeckPosition() : soldier->GetPosition();
}

}  // namespace

void AIFindCarryApproachPoint(const CAISoldier* carrier, const CAISoldier* casualty, Vector3& point, int32_t& side) {
  const Vector3 position = casualty->GetPosition();
  const Vector3 neck = CarryNeckPoint(casualty);
  // Direction from the soldier's position to its neck, on the ground plane. If the casualty has no
  // body, CarryNeckPoint returns the position itself, u is null and all four candidates fall on
  // the body position.
  const Vector3 u = CarryFlattened(Vector3{neck.x - position.x, neck.y - position.y, neck.z - position.z});
  // u turned a quarter on the ground: (1, 0, 0) gives (0, 0, 1). The E and W spots lie along s,
  // the N and S spots along u.
  const Vector3 s{-u.z, 0.0f, u.x};
  const Vector3 c = carrier->GetPosition();
  const Vector3 w = casualty->GetBodyPosition();
  struct Candidate {
    Vector3 point;
    int32_t side;
  };
  const Candidate tested[4] = {
      {Vector3{w.x + s.x * kCarryOffsetE, w.y, w.z + s.z * kCarryOffsetE}, kCarrySideE},
      {Vector3{w.x + s.x * kCarryOffsetW, w.y, w.z + s.z * kCarryOffsetW}, kCarrySideW},
      {Vector3{w.x + u.x * kCarryOffsetN, w.y, w.z + u.z * kCarryOffsetN}, kCarrySideN},
      {Vector3{w.x + u.x * kCarryOffsetS, w.y, w.z + u.z * kCarryOffsetS}, kCarrySideS},
  };
  Vector3 points[4];
  bool usable[4];
  for (int i = 0; i < 4; ++i) {
    points[i] = tested[i].point;
    usable[i] = IsCandidateUsable(tested[i].point, c);
  }
  const int chosen = AIPickCarryCandidate(points, usable, c);
  if (chosen < 0) {
    // With no usable candidate the point is the body position and `side` keeps the caller's value.
    point = w;
    return;
  }
  point = points[chosen];
  side = tested[chosen].side;
}

int AIPickCarryCandidate(const Vector3 (&points)[4], const bool (&usable)[4], const Vector3& carrier) {
  // The usable ones, walked from the last tested; a strictly nearer one
  // replaces the best.
  int chosen = -1;
  float best = 1.0e36f;
  for (int i = 3; i >= 0; --i) {
    if (!usable[i]) continue;
    const Vector3& p = points[i];
    const float dx = p.x - carrier.x, dy = p.y - carrier.y, dz = p.z - carrier.z;
    const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    // On equal distances the higher index wins, because the walk goes downwards and needs a
    // strictly smaller value: 2.0 at both 3 and 1 leaves 3 chosen. With nothing usable the result
    // is -1.
    if (distance < best) {
      best = distance;
      chosen = i;
    }
  }
  return chosen;
}

void AIPlanCarryFormation(CAITeam* team, int32_t buddy_index, bool local, const Vector3& target,
                          CAIFormation& formation, int32_t& side, const CAISoldier* casualty,
                          const CAISoldier* carrier) {
  const bool split = (team->team_flags & kTeamSplit) != 0;
  CAITeam* owner = team;
  if (split && buddy_index >= 0 && buddy_index <= 1 && team->GetFireTeam()->buddy_teams[buddy_index] != nullptr)
    owner = team->GetFireTeam()->buddy_teams[buddy_index];
  CarryApproachCache& cache = CarryCache();
  const Vector3 body = casualty->GetBodyPosition();
  const Vector3 from = carrier->GetPosition();
  // A non-local call always computes afresh and still stores its result. A local call reuses the
  // cache while both soldiers are within tolerance of the stored positions, so small movements do
  // not make the side flip.
  if (!(local && cache.valid && CarryNear(body, cache.casualty, kCarryCacheTolerance) &&
        CarryNear(from, cache.carrier, kCarryCacheTolerance))) {
    Vector3 point = body;
    int32_t found = side;
    AIFindCarryApproachPoint(carrier, casualty, point, found);
    cache.casualty = body;
    cache.carrier = from;
    cache.point = point;
    cache.side = found;
    cache.valid = true;
  }
  side = cache.side;
  const Vector3 chosen = cache.point;
  // Uses the stored casualty position, so a reused approach also keeps its facing.
  const Vector3 f = CarryFlattened(Vector3{cache.casualty.x - chosen.x, 0.0f, cache.casualty.z - chosen.z});
  formation.Setup(false, local, CActorHandle::FromActor(owner), kFormationRing, f, f);
  const int k = carrier->order_word < CAIFormation::kSlots ? carrier->order_word : 0;
  // Offsets are relative to the target: with the target at (10, 0, 10) and the point at (12, 0, 9)
  // the slot gets (2, 0, -1).
  formation.offsets[k] = Vector3{chosen.x - target.x, chosen.y - target.y, chosen.z - target.z};
  formation.facings[k] = f;
  // The carrier's slot is already placed, so it is off while the others are laid out, with its
  // point passed as taken, and goes back on afterwards.
  formation.active[k] = 0;
  CList<Vector3> taken;
  taken.PushBack(chosen);
  AIFormationPlaceKind7(formation, target, f, &taken);
  taken.Clear();
  formation.active[k] = 1;
  // Comes last so that the limit applies to the final set of active slots, the carrier's included.
  if (!split && buddy_index >= 0 && buddy_index <= 1) formation.LimitActiveSlots(team->GetBuddyTeamSize(buddy_index));
}

void AIResetCarryApproachCache() { CarryCache() = CarryApproachCache{}; }

bool AICarriesSoldier(const CAISoldier* soldier) {
  const CSoldier* body = soldier != nullptr ? soldier->SoldierCharacter() : nullptr;
  // Either sign of carrying is enough, but a soldier without a body never counts.
  return body != nullptr && (body->CarriedSoldier() != nullptr || soldier->IsCarrying());
}

CGameObject* CAITeam::FindCarrier(int32_t buddy_index, bool wants_carrying) {
  CAITeam* group = this;
  // A negative index keeps this whole team, 0 and 1 choose a buddy team, and anything higher finds
  // nobody.
  if (buddy_index >= 0) group = buddy_index <= 1 ? GetFireTeam()->buddy_teams[buddy_index] : nullptr;
  if (group == nullptr) return nullptr;
  const bool search_buddies = (team_flags & kTeamSplit) != 0;
  for (int32_t slot = 1; slot <= 4; ++slot) {
    CAISoldier* member = FindMemberBySlot(slot, search_buddies);
    if (member == nullptr) continue;
    CGameObject* unit = member->GetUnit();
    // Slots are looked up through this team, so for a buddy team each member found must also be in
    // that team's list. The lowest matching slot wins.
    if (buddy_index != -1 && group->members.Find(unit) == nullptr) continue;
    if (AICarriesSoldier(member) == wants_carrying) return unit;
  }
  return nullptr;
}

CGameObject* CAITeam::FindRestockWorker(bool from_top) {
  for (int32_t step = 0; step < 4; ++step) {
    // Walks slots 4, 3, 2, 1 from the top or 1, 2, 3, 4 otherwise, and takes the first member that
    // is not carrying.
    const int32_t slot = from_top ? 4 - step : 1 + step;
    CAISoldier* member = FindMemberBySlot(slot, false);
    if (member == nullptr) continue;
    if (!AICarriesSoldier(member)) return member->GetUnit();
  }
  return nullptr;
}

bool CAITeam::HasCarrier() const {
  bool carrying = false;
  ForEachMemberSoldier([&](CAIActor* member) {
    // A member that is not a soldier casts to null, which AICarriesSoldier answers with false.
    carrying = carrying || AICarriesSoldier(dynamic_cast<const CAISoldier*>(member));
  });
  return carrying;
}
