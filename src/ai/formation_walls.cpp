// The wall solver (a line of soldiers along the walls at a target, a
// standoff off them, round corners onto the next walls) and the placements
// at walls, doorways and rooms built on it.
#include <algorithm>
#include <cmath>
#include <vector>

#include "ai/actor_handle.h"
#include "ai/ai_rooms.h"
#include "ai/ai_manager.h"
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
#include "rules/cover_segment.h"
#include "world/game_object.h"

namespace {

// Walks give up past these counts.
constexpr int kMaxEdgeEntries = 100;
// A walk that takes this many steps on one edge without placing its slot or leaving the edge
// fails. The cap also sets the longest stretch searched on an edge: with a resolution of 0.25 the
// last place tried lies 24.75 beyond the first.
constexpr int kMaxStepsPerEntry = 100;
// Clearance passes stop here whatever the points say.
constexpr int kMaxClearancePasses = 100;

const CAITuning& Tuning() { return CAITuning::Get(); }
float WallSpacing() { return Tuning().Float(kAITuningFormationLineFormationSpacing); }
float WallSnapDistance() { return Tuning().Float(kAITuningFormationEdgeSelectionSnapDistance); }
float Resolution() { return Tuning().Float(kAITuningFormationPosSearchResolution); }

// Height is left out, so two points on different floors can be at distance 0 here.
float Flat(const Vector3& a, const Vector3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

// The edge's unit direction and its wall normal (towards the walkable side).
Vector3 EdgeDirection(const CNavCell* e) {
  const Vector3 d = vec3::Sub(e->B(), e->A());
  const float length = vec3::Length(d);
  return length > 0.0f ? vec3::Scale(d, 1.0f / length) : Vector3{0.0f, 0.0f, 0.0f};
}
Vector3 EdgeNormal(const CNavCell* e) {
  const Vector3 u = EdgeDirection(e);
  // A quarter turn of the direction: an edge running along +x, (1, 0, 0), has the normal (0, 0,
  // 1). An edge without length has a null direction and so a null normal, and on a sloping edge
  // the normal is shorter than 1.
  return Vector3{-u.z, 0.0f, u.x};
}

// The point of the edge nearest to p (by x and z), at the edge's height there.
Vector3 NearestOnEdge(const CNavCell* e, const Vector3& p) {
  const Vector3 a = e->A();
  const Vector3 d = vec3::Sub(e->B(), a);
  // The share t along the edge comes from x and z alone, but the result takes its height from the
  // edge. With A (0, 0, 0), B (4, 2, 0) and p (1, 9, 3), t is 4 / 16 = 0.25 and the point is (1,
  // 0.5, 0). An edge without flat length yields A.
  const float dd = d.x * d.x + d.z * d.z;
  float t = dd > 0.0f ? ((p.x - a.x) * d.x + (p.z - a.z) * d.z) / dd : 0.0f;
  if (t < 0.0f) t = 0.0f;
  if (t > 1.0f) t = 1.0f;
  return vec3::Add(a, vec3::Scale(d, t));
}

float Heading(const Vector3& v) { return WrapHeading(-Atan2f(v.z, v.x)); }
float Turn(const Vector3& a, const Vector3& b) { return WrapHeading(Heading(b) - Heading(a)); }

CNavRegion* WallRegionAt(const Vector3& p) {
  CNavWorld* world = CNavWorld::Get();
  if (world == nullptr || !vec3::IsFinite(p)) return nullptr;
  const Vector4 at = vec3::Point(p);
  return CNavWorld::FindRegionAtPoint(world, &at, nullptr, 2.0f);
}

bool IsCoverEdge(const CNavCell* e) {
  if ((e->CellFlags() & nav_cell_flag::kLowWall) == 0) return false;
  const float h = e->HeightValue();
  // The two ranges overlap and together admit heights below 9.9; a wall of 1.05 meets both, one of
  // 5 the second, and a NaN height neither.
  return h < 1.1f || (h > 1.0f && h < 9.9f);
}

CAITeam* WallOwnerTeam(const CAIFormation& f) { return CActorHandle::Resolve(f.owner); }

// The unit offset of the kind's default offset for the slot turned to the
// heading (no mirroring).
Vector3 RotatedDefault(int32_t kind, int slot, const Vector3& h) {
  const AIFormationOffsetTable::Offset o = AIFormationOffsetTable::Get().At(kind, slot);
  // Heading (0, 0, 1) leaves the offset as the table has it; heading (1, 0, 0) turns (x, z) into
  // (z, -x). The result counts in spacings, so the solver multiplies its length by the spacing.
  return Vector3{o.x * h.z + o.z * h.x, 0.0f, o.z * h.z - o.x * h.x};
}

bool Visited(const std::vector<const CNavCell*>& visited, const CNavCell* e) {
  for (const CNavCell* v : visited)
    if (v == e) return true;
  return false;
}

// 2n + a made unit, or n when it is all but null.
Vector3 Blend(const Vector3& n, const Vector3& a) {
  // The wall normal weighs double, so the result leans towards it: n (0, 0, 1) with a (1, 0, 0)
  // gives about (0.447, 0, 0.894). The test below keeps an edge without length, where both vectors
  // are null, from dividing by zero.
  const Vector3 v = vec3::Add(vec3::Scale(n, 2.0f), a);
  if (std::fabs(v.x) <= 0.001f && std::fabs(v.y) <= 0.001f && std::fabs(v.z) <= 0.001f) return n;
  return vec3::Scale(v, 1.0f / vec3::Length(v));
}

Vector3 Unit(const Vector3& v) {
  const float length = vec3::Length(v);
  return length > 0.0f ? vec3::Scale(v, 1.0f / length) : Vector3{0.0f, 0.0f, 0.0f};
}

Vector3 Negate(const Vector3& v) { return Vector3{-v.x, -v.y, -v.z}; }

}  // namespace

// Finds how much further off the wall a point must lie to keep clear of the rest of the squad. It
// collects the soldiers of the other fire teams and the squad's reserved positions, then pushes
// the point out along the normal in steps of 0.1 until none is within reach. The result is added
// to a standoff; without an owner team or an edge it is 0.
float AIFormationClearanceFromSquad(const CNavCell* edge, const CAIFormation& formation, const Vector3& point) {
  CAITeam* team = WallOwnerTeam(formation);
  if (team == nullptr || edge == nullptr) return 0.0f;
  CAISquad* squad = team->GetSquad();
  std::vector<Vector3> points;
  const std::vector<CGameObject*>& units = CAIManager::Get().SoldierUnitArray();
  for (auto it = units.rbegin(); it != units.rend(); ++it) {
    const CAISoldier* other = GetUnitAISoldier(*it);
    if (other == nullptr || other->GetTeam() == nullptr || other->GetTeam()->GetSquad() != squad) continue;
    // The owner's fire team is left out, since its members are the ones being placed and would
    // push the line away from themselves.
    if (other->GetTeam()->GetFireTeam() == team->GetFireTeam() || (other->flag_b & 0x200u) != 0) continue;
    points.push_back(other->GetPosition());
  }
  CList<Vector3> reserved;
  CAITeam::CollectReservedPositions(squad, reserved);
  for (const Vector3& p : reserved) points.push_back(p);
  reserved.Clear();
  const Vector3 n = EdgeNormal(edge);
  const float reach = WallSpacing() - 0.05f;
  float extra = 0.0f;
  // The extra grows when a point is within reach at its present value, and the loop ends after a
  // pass without a hit, so the order of the points does not change the result unless the cap is
  // met. With a spacing of 1.0 and a squadmate exactly at the point, the reach is 0.95 and the
  // extra ends near 1.0. A null normal moves nothing, and there the cap ends the loop.
  for (int pass = 0; pass < kMaxClearancePasses; ++pass) {
    bool hit = false;
    for (const Vector3& p : points) {
      if (AIIsWithinReach(vec3::Add(point, vec3::Scale(n, extra)), p, reach)) {
        extra += 0.1f;
        hit = true;
      }
    }
    if (!hit) break;
  }
  return extra;
}

// The squad leader's team, and a formation whose owner does not resolve, use slot 4. For another
// team the slot comes from its size: three members give slot 1. A count above 4 gives a negative
// number, which matches no slot.
int CAIFormation::GetRearSlot() const {
  CAITeam* team = WallOwnerTeam(*this);
  if (team == nullptr) return 4;
  const CAISquad* squad = team->GetSquad();
  if (squad != nullptr && squad->squad_leader != nullptr && squad->squad_leader->GetTeam() == team) return 4;
  return 4 - team->CountMembers(true);
}

// Works from the slot's stored offset, so callers must write formation.offsets[slot], and the
// anchor it counts from, before they call. For another kind, a null edge or a slot out of range it
// returns false and leaves the output as it was.
bool AIFormationSetSlotFacing(const CAIFormation& formation, Vector3& out, const Vector3& heading,
                              const Vector3& given, const CNavCell* edge, int slot, bool use_given_facing) {
  const int32_t kind = formation.kind;
  if (kind != 1 && kind != 2 && kind != 3 && kind != 6) return false;
  if (edge == nullptr || slot < 0 || slot >= CAIFormation::kSlots) return false;
  const Vector3 offset = formation.offsets[slot];
  const Vector3 unit_offset = Unit(offset);
  const Vector3 n = EdgeNormal(edge);
  const Vector3 u = EdgeDirection(edge);
  // The wall's direction on the side of the anchor where the slot stands. A slot straight off the
  // wall has a dot product of 0 and takes the edge's own direction.
  const Vector3 along = vec3::Dot(u, unit_offset) >= 0.0f ? u : Negate(u);
  switch (kind) {
    case 1:
      if (use_given_facing || IsCoverEdge(edge)) out = given;
      else if (slot == 0 || slot == 4) out = unit_offset;
      else if (slot == 1 || slot == 2) out = Blend(n, along);
      else out = heading;
      break;
    case 2:
      if (use_given_facing && slot != 3) out = given;
      else if (slot == 0) out = Blend(n, along);
      else if (slot == 1) out = n;
      else if (slot == 2) out = Blend(n, Negate(along));
      else if (slot == 3) out = heading;
      else out = unit_offset;
      break;
    case 3: {
      if (use_given_facing) {
        out = given;
        break;
      }
      CNavWorld* world = CNavWorld::Get();
      const Vector3 from = formation.SlotPoint(slot);
      CNavRegion* region = WallRegionAt(from);
      const Vector4 a = vec3::Point(from);
      const Vector4 b = vec3::Point(formation.anchor);
      const bool blocked = world != nullptr && region != nullptr &&
                           world->TraceSegment(&a, &b, nullptr, false, nullptr, nullptr, nullptr, false, nullptr,
                                               nullptr, region);
      // A slot with a clear line to the anchor looks along the heading; one cut off from it by a
      // wall looks straight out from its own wall. Without a world or a region under the slot the
      // line counts as clear.
      out = blocked ? n : heading;
      break;
    }
    default: {  // 6
      if (slot == 0) {
        out = use_given_facing ? given : n;
      } else if (slot == 1 || slot == 4) {
        // Slots 1 and 4 look half way between the wall's normal and opposite directions along the
        // wall. With u (1, 0, 0) and n (0, 0, 1), slot 1 gets about (0.707, 0, 0.707) and slot 4
        // (-0.707, 0, 0.707); mirroring swaps the two.
        Vector3 v = (formation.flags & CAIFormation::kMirrored) != 0 ? Negate(u) : u;
        if (slot == 4) v = Negate(v);
        out = use_given_facing ? given : Unit(vec3::Add(v, n));
      } else {
        out = Negate(n);
      }
      break;
    }
  }
  // Comes last because the rear slot's facing replaces whatever the switch chose. For kind 2 it
  // does so even when the given facing is asked for. A lone member keeps the facing from the
  // switch.
  if (kind == 2 || kind == 6) {
    CAITeam* team = WallOwnerTeam(formation);
    if (team != nullptr && team->CountMembers(true) > 1 && slot == formation.GetRearSlot())
      out = kind == 2 ? along : (use_given_facing ? given : Negate(heading));
  }
  return true;
}

// Judges one place of the solver's walk, with four outcomes. True with not_here unset means the
// place will do; true with not_here set means walk on along this edge. False with an out_edge
// means continue on that edge, and false without one ends the walk in failure.
bool AIFormationTestEdgeCandidate(const Vector3& candidate, bool forward, const std::vector<const CNavCell*>& visited,
                                  const Vector3& previous, const CNavCell*& out_edge, bool& not_here,
                                  const CNavCell* edge) {
  out_edge = nullptr;
  not_here = false;
  CNavWorld* world = CNavWorld::Get();
  if (world == nullptr) return false;
  CNavRegion* region = WallRegionAt(candidate);
  if (region == nullptr) {
    // The candidate is off the mesh, so a wall lies between it and walkable ground. To find that
    // wall a trace needs a start on the mesh: first a point 0.05 off this edge beside the
    // candidate, and failing that the previous point.
    Vector3 start = vec3::Add(NearestOnEdge(edge, candidate), vec3::Scale(EdgeNormal(edge), 0.05f));
    CNavRegion* from = WallRegionAt(start);
    if (from == nullptr) {
      start = previous;
      from = WallRegionAt(previous);
    }
    if (from == nullptr) return false;
    const Vector4 a = vec3::Point(start);
    const Vector4 b = vec3::Point(candidate);
    CNavCell* hit = nullptr;
    if (!world->TraceSegment(&a, &b, &hit, false, nullptr, nullptr, nullptr, false, nullptr, nullptr, from))
      return false;
    out_edge = hit;
    // Going back to an edge already walked could send the walk round the same corner again, so the
    // neighbour in the walking direction is taken instead. If there is none, out_edge becomes null
    // and the walk fails.
    if (hit != nullptr && Visited(visited, hit))
      out_edge = CNavCell::StepEdge(world, forward, edge->Region(), const_cast<CNavCell*>(edge));
    return false;
  }
  const Vector4 at = vec3::Point(candidate);
  CNavCell* nearest = nullptr;
  if (!CNavWorld::FindNearestPoint(world, region, &at, nullptr, nullptr, nullptr, nullptr, &nearest, nullptr, nullptr,
                                   nullptr) ||
      nearest == nullptr || nearest == edge || nearest->Region() == edge->Region())
    return true;
  const Vector3 dir = forward ? EdgeDirection(edge) : Negate(EdgeDirection(edge));
  const Vector3 far_end = forward ? edge->B() : edge->A();
  // Another wall is nearer than this one. It is an inner corner when that wall faces against the
  // walk and passes within one spacing of this edge's far end: walking along +x towards a wall
  // with normal (-1, 0, 0) gives a dot product of -1. The walk then turns onto it; otherwise the
  // place is merely skipped.
  if (vec3::Dot(dir, EdgeNormal(nearest)) < 0.0f && Flat(far_end, NearestOnEdge(nearest, far_end)) < WallSpacing()) {
    out_edge = nearest;
    return false;
  }
  not_here = true;
  return true;
}

// Places the slots first to last along the walls, nearest default offset first. Each slot starts
// again from the wall point nearest the anchor and walks towards its own side until it has gone
// its default distance and is clear of the slots already placed in the range. The anchor is
// replaced even on failure. Slots placed before a failure stay assigned, while the others keep
// their old offsets with assigned at 0.
bool AIFormationSolveAlongEdge(CAIFormation& formation, const CNavCell* edge, const Vector3& anchor,
                               const Vector3& heading, const Vector3& facing, float standoff, int first, int last,
                               bool use_given_facing, bool keep_clear) {
  CNavWorld* world = CNavWorld::Get();
  formation.anchor = anchor;
  if (first < 0) first = 0;
  if (last >= CAIFormation::kSlots) last = CAIFormation::kSlots - 1;
  // Flags outside the range stay as they are, which lets AIFormationPlaceKind3 solve its two sides
  // in separate calls.
  for (int i = first; i <= last; ++i) formation.assigned[i] = 0;
  if (world == nullptr || edge == nullptr || !vec3::IsFinite(anchor)) return false;
  const float spacing = WallSpacing();
  const float resolution = Resolution();
  // Also refuses NaN. A step of 0 would test the same place until the step cap.
  if (!(resolution > 0.0f)) return false;
  CAITeam* team = WallOwnerTeam(formation);
  const CAISoldier* leader = team != nullptr ? team->GetLeaderSoldier() : nullptr;
  std::vector<const CNavCell*> visited;
  for (int placed = first; placed <= last; ++placed) {
    int slot = -1;
    float best = 1e36f;
    Vector3 rotated{0.0f, 0.0f, 0.0f};
    for (int i = first; i <= last; ++i) {
      if (formation.assigned[i] != 0) continue;
      const Vector3 r = RotatedDefault(formation.kind, i, heading);
      const float length = std::hypot(r.x, r.z);
      // Strictly less, so of two slots at equal distance the lower index goes first. Slots near
      // the anchor must take their places before the outer ones, which then step past them.
      if (length < best) {
        best = length;
        slot = i;
        rotated = r;
      }
    }
    if (slot < 0) break;
    const Vector4 anchor4 = vec3::Point(anchor);
    Vector4 nearest4{0.0f, 0.0f, 0.0f, 1.0f};
    if (!CNavWorld::FindNearestPoint(world, edge->Region(), &anchor4, nullptr, nullptr, nullptr, nullptr, nullptr,
                                     nullptr, nullptr, &nearest4))
      return false;
    const Vector3 p0{nearest4.x, nearest4.y, nearest4.z};
    bool forward = vec3::Dot(EdgeDirection(edge), rotated) > 0.0f;
    const float desired = vec3::Length(rotated) * spacing;
    // A slot whose default offset is null has no side to walk to; it stands straight off the wall
    // point nearest the anchor.
    if (desired == 0.0f) {
      const Vector3 n = EdgeNormal(edge);
      float t = standoff;
      const CAISoldier* member = team != nullptr ? team->FindMemberByOrderWord(static_cast<uint16_t>(slot)) : nullptr;
      if (keep_clear && (member == nullptr || (member->flag_a & kSoldierSkipsAnchorClearance) == 0))
        t += AIFormationClearanceFromSquad(edge, formation, vec3::Add(p0, vec3::Scale(n, standoff)));
      Vector3 stand{p0.x + n.x * t, anchor.y, p0.z + n.z * t};
      // Asks for walkable ground on the anchor's side of the indoor and outdoor divide, far enough
      // from walls, with a straight walk from the anchor. Occupants are not tested here, since the
      // clearance above deals with squadmates. A place that fails gives way to the anchor itself.
      if (!AIIsPositionFree(anchor, leader, stand, false, nullptr, nullptr, WallSnapDistance() - 0.1f, false, true, false,
                            0.0f, true))
        stand = anchor;
      formation.offsets[slot] = vec3::Sub(stand, anchor);
      AIFormationSetSlotFacing(formation, formation.facings[slot], heading, facing, edge, slot, use_given_facing);
      formation.assigned[slot] = 1;
      continue;
    }
    // The walk along the walls.
    const CNavCell* e = edge;
    Vector3 p = p0;
    // s is the distance from p along the present edge and restarts at each corner; total is the
    // length of the whole walk, which is compared with the desired distance.
    float s = 0.0f;
    float total = 0.0f;
    Vector3 previous = anchor;
    bool done = false;
    for (int entry = 0; entry < kMaxEdgeEntries && !done; ++entry) {
      const Vector3 u = EdgeDirection(e);
      const Vector3 n = EdgeNormal(e);
      const Vector3 end = forward ? e->B() : e->A();
      const float dist0 = vec3::Length(vec3::Sub(p, end));
      const CNavCell* next = CNavCell::StepEdge(world, forward, e->Region(), const_cast<CNavCell*>(e));
      float inset = 0.0f;
      if (next != nullptr) {
        // The line kept at the standoff is shorter than the wall at an inner corner and longer at
        // an outer one. The angle is measured against the next edge reversed, so walls in one line
        // give pi and an inset of 0. With a standoff of 0.5, an inner right angle gives -0.5 and
        // an outer one 0.5. Walking backwards mirrors the angle, hence the subtraction.
        float theta = Turn(vec3::Sub(e->B(), e->A()), vec3::Sub(next->A(), next->B()));
        if (!forward) theta = kTwoPi - theta;
        inset = standoff * std::tan(theta * 0.5f - kPi * 0.5f);
        if (!std::isfinite(inset)) inset = 0.0f;
      }
      const float limit = dist0 + inset;
      const Vector3 dir = forward ? u : Negate(u);
      bool reenter = false;
      for (int step = 0; step < kMaxStepsPerEntry; ++step) {
        if (s > limit) {
          // On to the next wall; an edge too short to walk is passed over.
          if (next == nullptr) return false;
          // Starting at -inset makes the standoff line meet itself at the corner. For an outer
          // right angle with inset 0.5, the last place on the old wall and the first on the new
          // one are the same point, 0.5 off both walls.
          p = end;
          s = -inset;
          total += std::fabs(inset);
          e = next;
          visited.push_back(e);
          // The neighbour may be stored in either direction, so the sense of the walk is worked
          // out anew: forward if the corner is the next edge's A. The comparison is exact and
          // relies on both edges holding the same coordinates for the corner.
          forward = end.x == next->A().x && end.y == next->A().y && end.z == next->A().z;
          reenter = true;
          break;
        }
        const Vector3 w = vec3::Add(p, vec3::Scale(dir, s));
        float t = standoff;
        if (keep_clear) t += AIFormationClearanceFromSquad(e, formation, vec3::Add(w, vec3::Scale(n, standoff)));
        const Vector3 c{w.x + n.x * t, anchor.y, w.z + n.z * t};
        const Vector3 rel{c.x - anchor.x, 0.0f, c.z - anchor.z};
        const CNavCell* out_edge = nullptr;
        bool not_here = false;
        if (!AIFormationTestEdgeCandidate(c, forward, visited, previous, out_edge, not_here, e)) {
          if (out_edge == nullptr) return false;
          e = out_edge;
          visited.push_back(e);
          // The walk enters the new edge beside the rejected candidate, not at its end. The walked
          // length no longer describes the way there, so the straight distance from the anchor
          // replaces it and may be smaller than before.
          p = forward ? e->A() : e->B();
          s = vec3::Length(vec3::Sub(p, NearestOnEdge(e, c)));
          total = vec3::Length(vec3::Sub(c, anchor));
          reenter = true;
          break;
        }
        const bool crowded = formation.IsNearAssignedSlot(first, last, rel, &spacing);
        // With a desired distance of 3 and a resolution of 0.25, a straight free wall takes the
        // slot on the thirteenth test, when total reaches 3. A crowded place pushes the slot
        // further along, never nearer.
        if (!crowded && !(desired > total) && !not_here) {
          formation.offsets[slot] = rel;
          AIFormationSetSlotFacing(formation, formation.facings[slot], heading, facing, e, slot, use_given_facing);
          formation.assigned[slot] = 1;
          previous = c;
          done = true;
          break;
        }
        s += resolution;
        total += resolution;
      }
      if (!done && !reenter) return false;
    }
    visited.clear();
    if (!done) return false;
  }
  return true;
}

// Returns the cached plan when it supplied the placement and null when the placement was solved
// here. A hit overwrites the whole formation, flags included. The result of the solver is not
// passed on, so callers must read the assigned flags to see which slots were placed.
const CAIFormationPlan* AIFormationPlaceKind2(CAIFormation& formation, const Vector3& point, const Vector3& heading,
                                              const Vector3& facing, float standoff, bool use_given_facing,
                                              bool keep_clear, const CNavCell* edge) {
  const bool cached = (formation.flags & CAIFormation::kUseCache) != 0;
  CAIFormationPlan& plan = AIFormationPlanFor(kFormationPlanKind2);
  if (cached && plan.Matches(point, facing, formation.owner, formation.kind)) {
    formation = plan.formation;
    return &plan;
  }
  AIFormationSolveAlongEdge(formation, edge, point, heading, facing, standoff, 0, 4, use_given_facing, keep_clear);
  if (edge != nullptr) {
    const Vector3 w3 = formation.SlotPoint(3);
    // Slot 3 can end up far from this wall, for instance round a corner. More than 2 away, it is
    // offered a place one spacing behind slot 1, off the wall. The flag records the attempt
    // whether or not the place was usable.
    if (Flat(NearestOnEdge(edge, w3), w3) > 2.0f) {
      const Vector3 candidate = vec3::Add(formation.offsets[1], vec3::Scale(EdgeNormal(edge), WallSpacing()));
      if (AIIsFormationPositionUsable(point, vec3::Add(formation.anchor, candidate), formation, 3, true))
        formation.offsets[3] = candidate;
      formation.flags |= CAIFormation::kSlotMoveTried;
    }
  }
  // Stored after slot 3 has been settled, so that a later hit returns the final places.
  if (cached) plan.Store(formation, formation.owner, facing, point);
  return nullptr;
}

// Places slots 2, 0 and 1 on the walls either side of a doorway and slot 3 at the point itself.
// Each side is solved from its own anchor, one snap distance out from its end of the door, so the
// results are kept as world points and turned back into offsets from the real point at the end.
// Returns like AIFormationPlaceKind2.
const CAIFormationPlan* AIFormationPlaceKind3(CAIFormation& formation, const Vector3& point, const Vector3& heading,
                                              const Vector3& facing, float standoff, bool use_given_facing,
                                              const CNavCell* edge) {
  const bool cached = (formation.flags & CAIFormation::kUseCache) != 0;
  CAIFormationPlan& plan = AIFormationPlanFor(kFormationPlanKind3);
  if (cached && plan.Matches(point, facing, formation.owner, formation.kind)) {
    formation = plan.formation;
    return &plan;
  }
  if (edge != nullptr) {
    CNavWorld* world = CNavWorld::Get();
    CNavCell* door = const_cast<CNavCell*>(edge);
    CNavCell* before = CNavCell::StepEdge(world, false, door->Region(), door);
    CNavCell* after = CNavCell::StepEdge(world, true, door->Region(), door);
    const Vector3 out = vec3::Scale(EdgeNormal(edge), WallSnapDistance());
    // A side without a wall leaves its slots where the layout put them.
    if (before != nullptr)
      AIFormationSolveAlongEdge(formation, before, vec3::Add(edge->A(), out), heading, facing, standoff, 2, 2,
                                use_given_facing, true);
    const Vector3 first_anchor = formation.anchor;
    // Must be read before the second solve: that call moves the anchor, after which slot 2's
    // offset would name another place.
    Vector3 world_points[3] = {formation.SlotPoint(0), formation.SlotPoint(1), formation.SlotPoint(2)};
    (void)first_anchor;
    if (after != nullptr) {
      AIFormationSolveAlongEdge(formation, after, vec3::Add(edge->B(), out), heading, facing, standoff, 0, 1,
                                use_given_facing, true);
      world_points[0] = formation.SlotPoint(0);
      world_points[1] = formation.SlotPoint(1);
    }
    formation.anchor = point;
    formation.offsets[3] = Vector3{0.0f, 0.0f, 0.0f};
    formation.facings[3] = Negate(formation.facings[3]);
    CAITeam* team = WallOwnerTeam(formation);
    const CAISoldier* member = team != nullptr ? team->FindMemberByOrderWord(3) : nullptr;
    if (member != nullptr) {
      // If slot 3's place is taken, it backs away against its facing in steps of 0.1, at most 3.0
      // in all. Without a member for the slot there is nobody to make room for and it stays at the
      // point.
      const Vector3 back = vec3::Scale(formation.facings[3], 0.1f);
      // Bounded: a null facing or a crowd never holds the walk for long.
      for (int step = 0; step < 30; ++step) {
        const Vector3 at = formation.SlotPoint(3);
        if (!CAIIsPositionOccupied(at, team) &&
            !CAITeam::IsPositionReserved(team->GetSquad(), member->unique_id, at, -1.0f))
          break;
        formation.offsets[3] = vec3::Sub(formation.offsets[3], back);
      }
    }
    // The anchor is now the caller's point, so the saved world points are turned into offsets from
    // it.
    for (int i = 0; i < 3; ++i) formation.offsets[i] = vec3::Sub(world_points[i], formation.anchor);
  }
  if (cached) plan.Store(formation, formation.owner, facing, point);
  return nullptr;
}

// The walls decide slots 0, 1 and 4, while slots 2 and 3 keep the offsets they came with. The
// solver still runs over all five, because it also supplies the facings and assigned flags of
// slots 2 and 3; for this kind their facings do not depend on the offsets restored afterwards.
void AIFormationPlaceKind6(CAIFormation& formation, const Vector3& point, const Vector3& heading,
                           const Vector3& facing, float standoff, bool use_given_facing, bool keep_clear,
                           const CNavCell* edge) {
  const Vector3 door_2 = formation.offsets[2];
  const Vector3 door_3 = formation.offsets[3];
  AIFormationSolveAlongEdge(formation, edge, point, heading, facing, standoff, 0, 4, use_given_facing, keep_clear);
  formation.offsets[2] = door_2;
  formation.offsets[3] = door_3;
  CAITeam* team = WallOwnerTeam(formation);
  if (team == nullptr) return;
  for (int j = 2; j <= 3; ++j) {
    const CAISoldier* member = team->FindMemberByOrderWord(static_cast<uint16_t>(j));
    const uint32_t key = member != nullptr ? member->unique_id : 0;
    const Vector3 at = formation.SlotPoint(j);
    if (!CAIIsPositionOccupied(at, member != nullptr ? member->GetTeam() : team) &&
        !CAITeam::IsPositionReserved(team->GetSquad(), key, at, -1.0f))
      continue;
    // A taken slot 2 moves to 0.8 behind slot 0 and a taken slot 3 to 0.8 behind slot 1, both
    // measured against slot 3's facing. If that place is unusable the old offset stays, and the
    // flag is set in either case.
    const Vector3 candidate = vec3::Sub(formation.offsets[j - 2], vec3::Scale(Unit(formation.facings[3]), 0.8f));
    if (AIIsFormationPositionUsable(point, vec3::Add(formation.anchor, candidate), formation, j, true))
      formation.offsets[j] = candidate;
    formation.flags |= CAIFormation::kSlotMoveTried;
  }
}

namespace {

// The point lies at the cover line: in front of it, within the cover
// proximity of it and square to it (no end radius).
bool IsPointAtCoverLine(const CCoverSegment* line, const Vector3& point) {
  const Vector4 a = line->Start();
  const Vector4 b = line->End();
  const Vector4 p = vec3::Point(point);
  return IsPointInFrontOfSegment(&a, &b, &p, nullptr, 0.0f);
}

}  // namespace

// Lines the slots up along a piece of cover, slot 3 at the anchor. On entry the offsets must hold
// the layout's places in spacings, as their lengths and sides are read from there. The checks
// before the anchor is set leave everything untouched; a later failure returns false with point
// and some offsets already changed.
bool AIFormationPlaceKind1(CAIFormation& formation, const CNavCell* edge, const CCoverSegment* line,
                           const Vector3& heading, const Vector3& facing, bool use_given_facing, bool keep_clear,
                           Vector3& point) {
  if (edge == nullptr || line == nullptr || !edge->IsLowWall() || !vec3::IsFinite(point)) return false;
  if (!vec3::IsFinite(line->start) || !vec3::IsFinite(line->end)) return false;
  CNavWorld* world = CNavWorld::Get();
  if (world == nullptr) return false;
  const Vector4 target = vec3::Point(point);
  CNavCell* nearest = nullptr;
  if (!CNavWorld::FindNearestPoint(world, nullptr, &target, nullptr, nullptr, nullptr, nullptr, &nearest, nullptr,
                                   nullptr, nullptr) ||
      nearest == nullptr || nearest->CoverSegment() == nullptr || !IsPointAtCoverLine(nearest->CoverSegment(), point))
    return false;

  const Vector3 d = Unit(Vector3{line->end.x - line->start.x, 0.0f, line->end.z - line->start.z});
  if (d.x == 0.0f && d.z == 0.0f) return false;
  const Vector3 p{-d.z, 0.0f, d.x};
  const float spacing = WallSpacing();
  // Cover shorter than three spacings has no room on both sides of the anchor. The anchor then
  // moves back half a spacing and the slots all go in direction d: with a spacing of 1.5, a line
  // of 4 is below 4.5 and the anchor moves 0.75.
  const bool narrow = vec3::Length(vec3::Sub(line->end, line->start)) < 3.0f * spacing;
  Vector3 anchor = point;
  if (narrow) anchor = vec3::Sub(anchor, vec3::Scale(d, 0.5f * spacing));
  point = anchor;
  formation.anchor = anchor;
  for (uint8_t& assigned : formation.assigned) assigned = 0;

  auto clearance = [&](const Vector3& at) {
    return keep_clear ? AIFormationClearanceFromSquad(edge, formation, at) : 0.0f;
  };
  // Every slot placed so far counts, slot 4 (placed first) included.
  auto near_placed = [&](const Vector3& offset) { return formation.IsNearAssignedSlot(0, 4, offset, &spacing); };

  formation.offsets[3] = vec3::Scale(p, spacing * clearance(anchor));
  formation.assigned[3] = 1;

  const float min_wall_distance = 0.5f * spacing - 0.05f;
  static constexpr int kOrder[4] = {4, 2, 1, 0};
  for (const int i : kOrder) {
    // Length and side must be read before the offset is overwritten below. An offset of length 1
    // with a spacing of 1.5 goes 1.5 along the cover, to the side it leans to.
    const float length = vec3::Length(formation.offsets[i]) * spacing;
    const Vector3 t = narrow || vec3::Dot(formation.offsets[i], d) > 0.0f ? d : Negate(d);
    const Vector3 along = vec3::Scale(t, length);
    formation.offsets[i] = along;
    Vector3 taken = vec3::Add(along, vec3::Scale(p, spacing * clearance(vec3::Add(anchor, along))));
    if (!IsPointAtCoverLine(line, vec3::Add(anchor, taken)) || near_placed(taken)) {
      // Slide along a second line one spacing behind the cover, from level
      // with the anchor; 0.1 steps summed in float32 try 31 places.
      bool found = false;
      for (float s = 0.0f; s <= 3.0f; s += 0.1f) {
        const Vector3 r = vec3::Add(vec3::Scale(t, s), vec3::Scale(p, spacing));
        const Vector3 candidate = vec3::Add(r, vec3::Scale(p, spacing * clearance(vec3::Add(anchor, r))));
        if (AIIsFormationPositionUsable(anchor, vec3::Add(anchor, r), formation, i, false, nullptr, &min_wall_distance) &&
            !near_placed(candidate)) {
          taken = candidate;
          found = true;
          break;
        }
      }
      if (!found) return false;
    }
    // On short cover the places draw in to seven eighths, so 1.5 becomes 1.3125. This happens
    // after the spacing test, so later slots are compared with the drawn-in places.
    formation.offsets[i] = narrow ? vec3::Scale(taken, 0.875f) : taken;
    AIFormationSetSlotFacing(formation, formation.facings[i], heading, facing, edge, i, use_given_facing);
    formation.assigned[i] = 1;
  }
  return true;
}

// Gives each entrance of the room at most one slot, best entrance first, until the slots or the
// entrances run out. Slots left over stay unassigned and keep their old offsets and facings.
void AIFormationPlaceKind9(CAIFormation& formation, const Vector3& point) {
  formation.anchor = point;
  for (uint8_t& assigned : formation.assigned) assigned = 0;
  // A point in no room leaves every slot unassigned. The rooms' places are
  // worked out once at the level start; they need no refresh per anchor.
  const CAIRoom* room = CAIRoomManager::Get().FindRoomAtPoint(point);
  if (room == nullptr) return;
  CAITeam* team = WallOwnerTeam(formation);
  const CAISquad* squad = team != nullptr ? team->GetSquad() : nullptr;
  auto taken = [squad](const Vector3& at) {
    return CAIIsPositionOccupied(at, nullptr) || CAITeam::IsPositionReserved(squad, 0, at, -1.0f);
  };
  // The doorways, then the windows, by distance from the anchor; a window
  // comes first at a thousandth of its distance, when the place before it
  // is free.
  struct Keyed {
    const CNavCell* edge;
    float key;
  };
  std::vector<Keyed> edges;
  auto add = [&](const CNavCell* edge) {
    const float distance = Flat(point, NearestOnEdge(edge, point));
    if ((edge->CellFlags() & nav_cell_flag::kWindow) == 0) {
      edges.push_back(Keyed{edge, distance});
      return;
    }
    const Vector3 middle = vec3::Scale(vec3::Add(edge->A(), edge->B()), 0.5f);
    // A free window 8 away gets the key 0.008 and so precedes a doorway 1 away. A window whose
    // place is taken is left out of the list altogether.
    if (!taken(vec3::Add(middle, vec3::Scale(EdgeNormal(edge), WallSnapDistance())))) edges.push_back(Keyed{edge, 0.001f * distance});
  };
  for (const CNavCell* edge : room->doorways) add(edge);
  for (const CNavCell* edge : room->windows) add(edge);
  // Stable, so entrances with equal keys keep the order in which they were added, doorways before
  // windows.
  std::stable_sort(edges.begin(), edges.end(), [](const Keyed& a, const Keyed& b) { return a.key < b.key; });
  int next = 0;
  for (const Keyed& entry : edges) {
    if (next == CAIFormation::kSlots) break;
    const CAIRoomEntrySet* set = room->FindEntrySet(entry.edge);
    if (set == nullptr) continue;
    for (const Vector3& place : set->positions) {
      if (taken(place)) continue;
      // The fill order advances when a place is found, so an entrance without a set or a free
      // place uses up no slot.
      const int slot = CAIFormation::kFillOrder[next++];
      const Vector3 n = EdgeNormal(entry.edge);
      formation.assigned[slot] = 1;
      formation.offsets[slot] = vec3::Sub(place, formation.anchor);
      // At a window the soldier faces against the edge's normal, at a doorway along it.
      formation.facings[slot] = (entry.edge->CellFlags() & nav_cell_flag::kWindow) != 0 ? Negate(n) : n;
      break;
    }
  }
}
