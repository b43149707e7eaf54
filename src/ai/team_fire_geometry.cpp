// Where a fire team can fire from: the corner test of the team (a wall
// corner near its leader past which the aimed line runs), whether a fire
// order at a point is possible at all, and the members that fire first.
#include <cmath>

#include "ai/actions/action_geometry.h"
#include "ai/actions/ai_action_manager.h"
#include "ai/actions/ray_probe.h"
#include "ai/actions/segment_probe.h"
#include "ai/actions/team_fire_action.h"
#include "ai/actions/team_move_formation_action.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "ai/ai_tuning.h"
#include "ai/formation.h"
#include "ai/free_positions.h"
#include "ai/nav/nav_cell.h"
#include "ai/team_fire_geometry.h"
#include "core/math/segment_tests.h"
#include "core/math/vector3_arith.h"
#include "rules/doorway_query.h"
#include "world/game_object.h"
#include "world/weapon.h"

namespace {

// Direction is not normalised before this is applied, so the sideways step is 0.2 only for a level
// unit direction and shrinks as the aim tilts up or down.
constexpr float kProbeAcross = 0.2f;
constexpr float kGeometryAimLineLength = 10.0f;
constexpr float kGeometryCornerReach = 5.0f;
constexpr float kPeekHeight = 1.4f;
constexpr float kPeekReach = 1.7f;
constexpr float kDoorwayReach = 2.0f;
constexpr float kParallelDot = 0.6f;

// The nearest wall at the point when its class is 1.
bool CornerClassAt(const Vector3& at, AICornerEdge& out, bool* found) {
  int code = 0;
  AICornerEdge probe;
  if (!AINearestWallAt(at, probe, code)) return false;
  // The flag is only ever raised, so over several calls it tells whether one of the probes met a
  // wall of whatever class. The wall itself is written to out only when its class is 1, and a
  // failed probe leaves the caller's edge as it was.
  if (probe.cell != nullptr) *found = true;
  if (probe.cell == nullptr || code != 1) return false;
  out = probe;
  return true;
}

Vector3 GeometryMemberPoint(const CAISoldier* soldier, const CAIFormation* formation) {
  // With a formation, distances are taken from the slot that order_word selects, so members are
  // chosen for the positions they are to hold and not for where they stand now.
  return formation != nullptr ? formation->SlotPoint(soldier->order_word) : soldier->GetPosition();
}

bool Contains(const CList<CAISoldier*>& list, const CAISoldier* soldier) {
  for (const CAISoldier* s : list)
    if (s == soldier) return true;
  return false;
}

// The member not yet chosen nearest to the point (first of equals), or null.
CAISoldier* NearestMember(CAITeam& team, const Vector3& point, const CAIFormation* formation,
                          const CList<CAISoldier*>& chosen, bool mounted_only) {
  CAISoldier* best = nullptr;
  float best_distance = 1e36f;
  team.ForEachMemberSoldier([&](CAIActor* actor) {
    auto* soldier = static_cast<CAISoldier*>(actor);
    if (Contains(chosen, soldier)) return;
    // Only soldiers linked to an object and holding a mounted weapon stay eligible here. The
    // result can therefore be null while unchosen members remain, and callers must stop on null.
    if (mounted_only) {
      const CWeapon* weapon = soldier->GetCurrentWeapon();
      if (soldier->linked_object == nullptr || weapon == nullptr || !weapon->IsMounted()) return;
    }
    const float d = AIDistance(GeometryMemberPoint(soldier, formation), point);
    if (d < best_distance) {
      best_distance = d;
      best = soldier;
    }
  });
  return best;
}

}  // namespace

// Works in stages: pick a base point, find a class 1 wall near it, then test the aimed line, the
// wall's side and the peek past its end. The result is filled along the way, so after a failure
// cell_found and cell may already be set, which ChooseFireGroup relies on; only holds tells that
// the whole test passed.
bool AITeamCornerTest(CAITeam& team, const Vector3& point, const Vector3& direction, bool from_formation,
                      AITeamCorner& out) {
  out = AITeamCorner{};
  // The base point: the leader, or the ground below the aimed point.
  Vector3 base{0.0f, 0.0f, 0.0f};
  CAISoldier* leader = team.GetLeaderSoldier();
  // A leader in slot 3 is replaced by the leader of its fire team when there is one; otherwise it
  // stays the base itself.
  if (leader != nullptr && leader->GetTeamSlot() == 3) {
    CAITeam* own = leader->GetTeam();
    if (CAISoldier* own_leader = own != nullptr ? own->GetFireTeam()->GetLeaderSoldier() : nullptr)
      leader = own_leader;
  }
  if (leader != nullptr && !from_formation) {
    base = leader->GetPosition();
  } else if (!AIGroundBelow(point, base)) {
    return false;
  }
  AICornerEdge edge;
  int code = 0;
  if (!AINearestWallAt(base, edge, code)) return false;
  bool found = edge.cell != nullptr;
  // For a direction of (0, 0, 1) the offset is (-0.2, 0, 0), so the first probe lies at x - 0.2
  // and the second at x + 0.2. A vertical direction gives no offset, and both fall on the base
  // point.
  if (edge.cell == nullptr || code != 1) {
    // Beside the base point either way, then where the query pointed.
    const Vector3 across{-direction.z * kProbeAcross, 0.0f, direction.x * kProbeAcross};
    // The array copies edge.point before the loop, because a successful probe overwrites edge. The
    // first hit wins, so the order of the probes decides which wall is used.
    const Vector3 probes[3] = {
        Vector3{base.x + across.x, base.y, base.z + across.z},
        Vector3{base.x - across.x, base.y, base.z - across.z},
        edge.point,
    };
    bool hit = false;
    for (const Vector3& probe : probes) {
      if (CornerClassAt(probe, edge, &found)) {
        hit = true;
        break;
      }
    }
    // Set before the early return: a wall of another class counts as found although cell stays
    // null.
    out.cell_found = found;
    if (!hit) return false;
  }
  out.cell = edge.cell;
  out.at_end = edge.at_end;
  out.nearest = edge.point;
  out.cell_found = true;
  // The aimed line's first 10 must pass within 5 of the wall's end.
  const Vector4 a{point.x, point.y, point.z, 1.0f};
  // The distance is taken to the wall's nearest point. Aiming from the origin along (1, 0, 0), the
  // segment ends at x = 10: a wall point at x = 14 on that line is 4 away and passes, one at x =
  // 16 is 6 away and fails.
  const Vector4 b{point.x + kGeometryAimLineLength * direction.x, point.y + kGeometryAimLineLength * direction.y,
                  point.z + kGeometryAimLineLength * direction.z, 1.0f};
  const Vector4 n{edge.point.x, edge.point.y, edge.point.z, 1.0f};
  Vector4 closest;
  ClosestPointOnSegment(&closest, &a, &n, &b);
  if (Vec3Distance(&closest, &n) > kGeometryCornerReach) return false;
  const Vector3 flat = AIHorizontalUnit(direction);
  // Written as a negated less-than so that a NaN dot product fails the test too.
  if (!(vec3::Dot(flat, SegmentSideDirection(edge.cell)) < CAITuning::Get().Float(kAITuningCornerFireThreshDot)))
    return false;
  if (!AIProbeSegmentEndPoint(edge.at_end, edge.cell, out.aim_point, kProbeLength)) return false;
  const Vector3& end = edge.at_end ? edge.cell->B() : edge.cell->A();
  // The direction must point out of the wall at the end in use, hence the flip at A. With B at (4,
  // 0, 0) and the wall running along x, the position is (5.7, 1.4, 0); with A at the origin it is
  // (-1.7, 1.4, 0).
  Vector3 along = SegmentDirection(edge.cell);
  if (!edge.at_end) along = Vector3{-along.x, -along.y, -along.z};
  out.corner_position = Vector3{end.x + kPeekReach * along.x, end.y + kPeekHeight + kPeekReach * along.y,
                                end.z + kPeekReach * along.z};
  out.holds = true;
  return true;
}

// Fire is refused in two cases: the leader's order_word is 2 or 3 and the corner test holds, or
// the leader is at a doorway too narrow for the whole fire team. Without a leader the answer is
// false.
bool CAITeam::CanFireAt(const Vector3& point, const Vector3& direction) {
  CAISoldier* leader = GetLeaderSoldier();
  if (leader == nullptr) return false;
  if (leader->order_word == 2 || leader->order_word == 3) {
    AITeamCorner corner;
    if (AITeamCornerTest(*this, point, direction, false, corner)) return false;
  }
  CAITeam* fire_team = GetFireTeam();
  if (!fire_team->GetFlag10()) {
    // The whole fire team is counted even when a buddy team asks, since the opening is compared
    // with the width of all of them in line.
    int members = fire_team->CountMembers(false);
    for (CAITeam* buddy : fire_team->buddy_teams)
      if (buddy != nullptr) members += buddy->CountMembers(false);
    CNavCell* cell = nullptr;
    float distance = 1e36f;
    AIDoorwayOpening opening;
    if (FindDoorwayAtPoint(leader->GetPosition(), &cell, &distance, &opening) && cell != nullptr &&
        distance <= kDoorwayReach) {
      const Vector3 side = SegmentSideDirection(cell);
      const float spacing = CAITuning::Get().Float(kAITuningFormationLineFormationSpacing);
      // Only a direction against the doorway's side direction is limited. With four members and a
      // spacing of 1.5 the opening must be at least 6 wide; exactly 6 still passes.
      if (-vec3::Dot(direction, side) > 0.0f && opening.Width() < static_cast<float>(members) * spacing) return false;
    }
  }
  return true;
}

// Splits the members into shooters and the rest. False means no wall was found at the reference
// point or the aimed ray was blocked; the two lists are then untouched, but the corner outputs may
// already be written. True can come with no shooters at all.
bool CAITeam::ChooseFireGroup(const Vector3& direction, const Vector3& point, const CAIFormation* formation,
                              int wanted, CList<CAISoldier*>* shooters, CList<CAISoldier*>* rest, bool* corner,
                              Vector3* aim_point, Vector3* corner_position) {
  if (corner != nullptr) *corner = false;
  CList<CAISoldier*> chosen;
  CAISoldier* leader = GetLeaderSoldier();
  AITeamCorner test;
  const bool holds = AITeamCornerTest(*this, point, direction, formation != nullptr || leader == nullptr, test);
  if (holds) {
    if (corner != nullptr) *corner = true;
    if (aim_point != nullptr) *aim_point = test.aim_point;
    if (corner_position != nullptr) *corner_position = test.corner_position;
  }
  Vector3 reference = point;
  if (leader != nullptr) reference = GeometryMemberPoint(leader, formation);
  const CNavCell* cell = test.cell_found ? test.cell : nullptr;
  // A formation needs its own lookup, since its leader slot may be far from the wall the test
  // used. Without one, a wall the test met but did not accept leaves cell null, which leads to the
  // choice by ray below.
  if (formation != nullptr || !test.cell_found) {
    AICornerEdge wall;
    int code = 0;
    if (!AINearestWallAt(reference, wall, code)) return false;
    cell = wall.cell;
  }
  // Skipping leaves chosen empty, so every member ends up in rest. It happens at a held corner
  // when the leader's position is not free, or when the formation carries kSlotMoveTried.
  bool skip_choice = false;
  if (holds) {
    if (formation == nullptr && corner_position != nullptr && leader != nullptr) {
      const CAITuning& tuning = CAITuning::Get();
      skip_choice = !AIIsPositionFree(leader->GetPosition(), leader, reference, false, nullptr, nullptr,
                                      tuning.Float(kAITuningFormationEdgeSelectionSnapDistance), true, true, true,
                                      tuning.Float(kAITuningFormationLineFormationSpacing), true);
    } else if (formation != nullptr && (formation->flags & CAIFormation::kSlotMoveTried) != 0) {
      skip_choice = true;
    }
  }
  if (!skip_choice && wanted < 3 && holds) {
    // Slots are searched downward from 4. With slots 4 and 2 occupied and two wanted, the first
    // search gives 4 and the second, starting at 3, gives 2.
    const int first_slot = FindOccupiedSlotAtOrBelow(4);
    CAISoldier* first = first_slot > 0 ? FindMemberBySlot(first_slot, false) : nullptr;
    if (first != nullptr) chosen.PushBack(first);
    if (wanted == 2 && first_slot > 1) {
      const int second_slot = FindOccupiedSlotAtOrBelow(first_slot - 1);
      CAISoldier* second = second_slot > 0 ? FindMemberBySlot(second_slot, false) : nullptr;
      if (second != nullptr && second != first) chosen.PushBack(second);
    }
  } else if (!skip_choice) {
    const int members = CountMembers(false);
    // Members already lined up along a wall they fire across are taken from the middle outward,
    // nearest to the centroid first.
    if (cell != nullptr && std::fabs(vec3::Dot(SegmentSideDirection(cell), direction)) > kParallelDot &&
        AreMembersInLine(SegmentDirection(cell), formation)) {
      const Vector3 centre = formation != nullptr ? formation->GetCentroid() : GetCentroid();
      for (int i = 0; i < wanted; ++i) {
        CAISoldier* next = NearestMember(*this, centre, formation, chosen, false);
        if (next == nullptr) break;
        chosen.PushBack(next);
      }
    } else {
      bool clear = true;
      Vector3 end;
      // Otherwise the members nearest to the ray's end fire. A leader linked to an object
      // restricts the choice to members on mounted weapons.
      CastRayAlongDirection(point, direction, kProbeLength, end, &clear, false, false);
      if (!clear) return false;
      const bool mounted_only = leader != nullptr && leader->linked_object != nullptr;
      const int count = wanted < members ? wanted : members;
      for (int i = 0; i < count; ++i) {
        CAISoldier* next = NearestMember(*this, end, formation, chosen, mounted_only);
        if (next == nullptr) break;
        chosen.PushBack(next);
      }
    }
  }
  // Both lists are appended to and not cleared, so a caller that reuses them must empty them
  // first.
  if (shooters != nullptr)
    for (CAISoldier* soldier : chosen) shooters->PushBack(soldier);
  if (rest != nullptr) {
    ForEachMemberSoldier([&](CAIActor* actor) {
      auto* soldier = static_cast<CAISoldier*>(actor);
      if (!Contains(chosen, soldier)) rest->PushBack(soldier);
    });
  }
  return true;
}

// Looks for the first unfinished formation move or explicit-point fire in the team's action lists,
// then asks the members about that one action only.
bool CAITeam::IsAnyMemberNearMoveGoal() {
  CAIActionManager& table = CAIActionManager::Get();
  const CAITarget* move_goal = nullptr;
  bool fire_goal = false;
  for (int list = 0; list < kListCount && move_goal == nullptr && !fire_goal; ++list) {
    for (const CAIActionHandle& handle : List(list)) {
      CAIAction* action = table.Find(handle);
      if (action == nullptr || action->IsFinished()) continue;
      if (auto* move = dynamic_cast<CAITeamMoveFormationAction*>(action)) {
        move_goal = &move->GetRequest().goal;
        break;
      }
      if (auto* fire = dynamic_cast<CAITeamFireAction*>(action)) {
        if ((fire->GetRequest().options & kTeamFireExplicitPoint) != 0) {
          fire_goal = true;
          break;
        }
      }
    }
  }
  if (move_goal == nullptr && !fire_goal) return false;
  bool near = false;
  ForEachMemberSoldier([&](CAIActor* actor) {
    auto* soldier = static_cast<CAISoldier*>(actor);
    if (soldier->IsIncapacitated()) return;
    // A move counts a member within 2 of its goal; a fire has no goal here and goes by the action
    // the soldier is playing.
    if (move_goal != nullptr ? AIIsWithinReach(soldier->GetPosition(), move_goal->point, 2.0f)
                             : soldier->IsPlayingActionKind4to7())
      near = true;
  });
  return near;
}
