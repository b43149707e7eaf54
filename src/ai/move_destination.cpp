// Where a commanded point becomes a place to stand: the move order's
// adjustment of its destination to the wall the navigation world found
// nearest, and the questions the move order asks about buddy teams.
#include <cmath>

#include "ai/actions/ai_action_request.h"
#include "ai/actor_handle.h"
#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_squad.h"
#include "ai/ai_team.h"
#include "ai/ai_tuning.h"
#include "ai/nav/nav_cell.h"
#include "ai/nav/nav_flags.h"
#include "ai/nav/nav_region.h"
#include "ai/nav/nav_world.h"
#include "core/math/vector3_arith.h"
#include "rules/cover_segment.h"
#include "rules/faction_manager.h"
#include "rules/rules_services.h"
#include "world/game_object.h"

namespace {

Vector3 SideDirection(const CNavCell* cell) {
  Vector4 normal{0.0f, 0.0f, 0.0f, 0.0f};
  cell->InwardNormal(&normal);
  return Vector3{normal.x, 0.0f, normal.z};
}

Vector3 Add(const Vector3& a, const Vector3& b, float scale) {
  return Vector3{a.x + b.x * scale, a.y + b.y * scale, a.z + b.z * scale};
}

uint32_t FactionOf(const CAISoldier* soldier) {
  const CGameObject* unit = soldier != nullptr ? soldier->GetUnit() : nullptr;
  return unit != nullptr ? unit->faction_hash : 0;
}

// The second look-up of the adjustment: none puts the point back where it
// was given; a wall of another wall group pushes it off that wall as well.
void SettleBesideWalls(Vector3& point, const Vector3& given, const CNavCell* cell, float snap) {
  CNavCell* other = nullptr;
  const Vector4 at = vec3::Point(point);
  if (!CNavWorld::FindNearestPoint(CNavWorld::Get(), nullptr, &at, nullptr, nullptr, nullptr, nullptr, &other,
                                   nullptr, nullptr, nullptr)) {
    point = given;
    return;
  }
  if (other != nullptr && other != cell && other->CoverSegment() != cell->CoverSegment())
    point = Add(point, SideDirection(other), snap);
}

float FlatLength(const Vector3& v) { return std::sqrt(v.x * v.x + v.z * v.z); }

// A team of n beside a wall group (the cell map's cover segment, span A to
// B) whose nearest point is Q: a span no longer than three spacings takes it
// at its middle; a longer one keeps it a little way in from the end it is
// near (two spacings from A and one from B for four, the other way round for
// two, one and a half each otherwise), else at Q; always d out from the
// span on the cell's side.
Vector3 PlaceTeamAlongSpan(const CCoverSegment& group, const Vector3& nearest, const Vector3& cell_side, int n,
                           float spacing, float snap) {
  const Vector3& a_end = group.start;
  const Vector3& b_end = group.end;
  const Vector3 span{b_end.x - a_end.x, b_end.y - a_end.y, b_end.z - a_end.z};
  const float length = std::sqrt(span.x * span.x + span.y * span.y + span.z * span.z);
  const float flat = FlatLength(span);
  Vector3 along{0.0f, 0.0f, 0.0f};
  if (flat > 0.0f) along = Vector3{span.x / flat, 0.0f, span.z / flat};
  // The span's side, on the cell's side of the wall.
  Vector3 side{-along.z, 0.0f, along.x};
  if (side.x * cell_side.x + side.z * cell_side.z < 0.0f) side = Vector3{-side.x, 0.0f, -side.z};
  const Vector3 out{side.x * snap, 0.0f, side.z * snap};
  const float whole = 3.0f * spacing;
  if (length <= whole) {
    const Vector3 middle{(a_end.x + b_end.x) * 0.5f, (a_end.y + b_end.y) * 0.5f, (a_end.z + b_end.z) * 0.5f};
    return Add(middle, out, 1.0f);
  }
  float from_a = whole * 0.5f;
  float from_b = whole * 0.5f;
  if (n == 4) {
    from_a = whole * 0.5f + spacing * 0.5f;
    from_b = whole * 0.5f - spacing * 0.5f;
  } else if (n == 2) {
    from_a = whole * 0.5f - spacing * 0.5f;
    from_b = whole * 0.5f + spacing * 0.5f;
  }
  const auto distance = [](const Vector3& p, const Vector3& q) {
    const float dx = p.x - q.x, dy = p.y - q.y, dz = p.z - q.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
  };
  if (distance(a_end, nearest) < from_a) return Add(Add(a_end, along, from_a), out, 1.0f);
  if (distance(b_end, nearest) < from_b) return Add(Add(b_end, along, -from_b), out, 1.0f);
  return Add(nearest, out, 1.0f);
}

// The point beside the wall of the cell, by the class of the nearest point:
// a corner a half spacing back along the next wall and out from it (only
// out with `keep_corner`), an opening at its middle, class 4 where it is,
// any other wall out from its nearest point. The height becomes the floor's
// of the cell's region. `cell` becomes the next wall of a corner.
void PlaceBesideWall(Vector3& point, const Vector3& given, CNavCell*& cell, const Vector3& nearest, int kind,
                     const Vector3* end_point, bool keep_corner, CAITeam* team) {
  const CAITuning& tuning = CAITuning::Get();
  const float snap = tuning.Float(kAITuningFormationEdgeSelectionSnapDistance);
  const float spacing = tuning.Float(kAITuningFormationLineFormationSpacing);
  const Vector3 side = SideDirection(cell);
  if (kind == 1) {
    CNavCell* next = cell;
    if ((cell->CellFlags() & nav_cell_flag::kClass1) != 0 && end_point != nullptr) {
      const bool forward = end_point == &cell->B();
      CNavCell* stepped = CNavCell::StepEdge(CNavWorld::Get(), forward, cell->Region(), cell);
      if (stepped != nullptr) next = stepped;
    }
    const Vector3 corner = end_point != nullptr ? *end_point : nearest;
    const Vector3& far_end = corner.x == next->A().x && corner.y == next->A().y && corner.z == next->A().z
                                 ? next->B()
                                 : next->A();
    Vector3 along{corner.x - far_end.x, 0.0f, corner.z - far_end.z};
    const float length = std::sqrt(along.x * along.x + along.z * along.z);
    point = corner;
    if (!keep_corner && length > 0.0f) point = Add(point, along, -spacing * 0.5f / length);
    point = Add(point, SideDirection(next), snap);
    cell = next;
  } else if (kind == 3 || kind == 5) {
    const Vector3 middle{(cell->A().x + cell->B().x) * 0.5f, (cell->A().y + cell->B().y) * 0.5f,
                         (cell->A().z + cell->B().z) * 0.5f};
    point = Add(middle, side, snap);
  } else if (kind != 4) {
    point = Add(nearest, side, snap);
    // A team ordered beside a wall group spreads along its span.
    if (team != nullptr && cell->CoverSegment() != nullptr)
      point = PlaceTeamAlongSpan(*cell->CoverSegment(), nearest, side, team->CountMembers(true), spacing, snap);
    SettleBesideWalls(point, given, cell, snap);
  }
  if (const CNavRegion* region = cell->Region()) point.y = region->GetHeight();
}

}  // namespace

CAITeam* CAIManager::CommandedActor(CAITeam* team, int32_t buddy_index) {
  if (team == nullptr) return nullptr;
  if (buddy_index < 0) return team;
  if (buddy_index > 1) return nullptr;
  return team->GetFireTeam()->buddy_teams[buddy_index];
}

void CAIManager::AdjustMoveDestination(CAISoldier* soldier, Vector3& point, CNavCell*& cell, const Vector3& nearest,
                                       int kind, const Vector3* end_point, CAITeam* team, bool keep_corner) {
  const Vector3 given = point;
  if (soldier != nullptr && team != nullptr) {
    const uint32_t faction = FactionOf(soldier);
    if (faction != 0 && faction == FactionOf(team->GetLeaderSoldier())) {
      const Vector4 at = vec3::Point(point);
      const CNavRegion* region = CNavWorld::FindRegionAtPoint(CNavWorld::Get(), &at, nullptr, 2.0f);
      if (region != nullptr && !region->IsIndoor()) {
        point = soldier->GetEyePosition();
        return;
      }
    }
  }
  // No cell chosen: nothing to stand beside.
  if (cell == nullptr) return;
  PlaceBesideWall(point, given, cell, nearest, kind, end_point, keep_corner, team);
}

void AIAdjustPositionToRegion(Vector3& point, CNavRegion* region) {
  CNavWorld* world = CNavWorld::Get();
  if (world == nullptr) return;
  const Vector4 at = vec3::Point(point);
  CNavCell* cell = nullptr;
  const Vector3* end_point = nullptr;
  int kind = 0;
  Vector4 nearest{1e36f, 1e36f, 1e36f, 1.0f};
  if (!CNavWorld::FindNearestPoint(world, region, &at, nullptr, &end_point, nullptr, nullptr, &cell, &kind, nullptr,
                                   &nearest))
    return;
  // Open ground far from walls and the cells of flag 12 keep the point as
  // it is, height included.
  if (cell == nullptr || kind == 2 || kind == 6) return;
  const Vector3 given = point;
  PlaceBesideWall(point, given, cell, Vector3{nearest.x, nearest.y, nearest.z}, kind, end_point, false, nullptr);
}

bool CAIManager::IsOtherBuddyTeamInReach(int32_t buddy_index, const Vector3& point, const CGameObject* use_object,
                                         CAITeam* team) {
  if (buddy_index < 0 || buddy_index > 1 || use_object == nullptr || team == nullptr) return false;
  CAITeam* fire_team = team->GetFireTeam();
  if ((fire_team->team_flags & kTeamSplit) != 0) return false;
  if (fire_team->CountMembers(false) < 3 || fire_team->buddy_teams[0] == nullptr ||
      fire_team->buddy_teams[1] == nullptr)
    return false;
  // The leader the other half would have after a split: its first member
  // by the split's slot order (4, 3 into the first half; 2, 1, 5 into the
  // second). Nothing is split to find it.
  static constexpr int32_t kFirstHalf[2] = {4, 3};
  static constexpr int32_t kSecondHalf[3] = {2, 1, 5};
  CAISoldier* other = nullptr;
  if (buddy_index == 1) {
    for (int32_t slot : kFirstHalf)
      if (other == nullptr) other = fire_team->FindMemberBySlot(slot, false);
  } else {
    for (int32_t slot : kSecondHalf)
      if (other == nullptr) other = fire_team->FindMemberBySlot(slot, false);
  }
  if (other == nullptr) return false;
  return AIIsWithinReach(other->GetPosition(), point, 1.0f);
}

namespace {

// The side of a soldier in its team for a buddy-team swap: -1 for none.
int32_t SwapSide(CAITeam* team, const CAISoldier* soldier) {
  CAITeam* fire_team = team->GetFireTeam();
  if (team != fire_team) return team == fire_team->buddy_teams[0] ? 0 : 1;
  int n = 0;
  if ((fire_team->team_flags & kTeamSplit) != 0) {
    n = fire_team->buddy_teams[0] != nullptr ? fire_team->buddy_teams[0]->CountMembers(false) : 0;
  } else if (team->CountMembers(false) > 3) {
    n = 2;
  } else if (team->CountMembers(false) == 3) {
    n = 1;
  } else {
    return -1;
  }
  if (n >= 2) return soldier->fire_team_slot < 3 ? 1 : 0;
  if (n == 1) return soldier->fire_team_slot != 4 ? 1 : 0;
  return -1;
}

}  // namespace

bool CAIManager::FindBuddyTeamSwap(const CAITarget& target, CAISoldier* soldier, uint32_t team_handle,
                                   uint32_t& out_handle, int32_t& out_side) {
  if ((target.flags & 0x400) == 0 || (target.flags & kTargetLocal) != 0) return false;
  CAITeam* team = CActorHandle::Resolve(team_handle);
  if (team == nullptr) return false;
  CAITeam* fire_team = team->GetFireTeam();
  const bool reach = IsOtherBuddyTeamInReach(target.index, target.point, target.second_object, team);
  if ((target.flags & 0x4) == 0 && !reach) return false;
  if (target.kind != 1 && target.kind != 3) return false;
  if (soldier == nullptr) return false;
  if ((fire_team->team_flags & kTeamSplit) != 0 && target.index == -1) return false;
  const int32_t own_side = SwapSide(team, soldier);
  const float spacing = CAITuning::Get().Float(kAITuningFormationLineFormationSpacing);
  CAISquad* squad = team->GetSquad();
  if (squad == nullptr) return false;
  float best = 1e36f;
  uint32_t best_handle = 0;
  int32_t best_side = -1;
  for (uint32_t handle : squad->team_handles) {
    CAITeam* other = CActorHandle::Resolve(handle);
    if (other == nullptr || (other == team && !reach)) continue;
    for (CGameObject* unit : other->members) {
      CAISoldier* candidate = GetUnitAISoldier(unit);
      if (candidate == nullptr || candidate->IsIncapacitated() || (candidate == soldier && !reach)) continue;
      const Vector3 at = candidate->GetPosition();
      const float dx = at.x - target.point.x;
      const float dy = at.y - target.point.y;
      const float dz = at.z - target.point.z;
      const float squared = dx * dx + dy * dy + dz * dz;
      // The squared distance is held against the spacing itself.
      if (squared >= best || squared >= spacing) continue;
      const int32_t side = SwapSide(other, candidate);
      if (other->GetFireTeam() != fire_team || side != own_side || reach) {
        best = squared;
        best_handle = CActorHandle::FromActor(other->GetFireTeam());
        best_side = side;
      }
    }
  }
  if (CActorHandle::Resolve(best_handle) == nullptr) return false;
  out_handle = best_handle;
  out_side = best_side;
  return true;
}

bool CAIManager::IsCasevacDestination(const CAITarget& target, CAITeam* team) {
  // A team without a leader soldier, or whose faction is not found, has no
  // drop.
  return CCasevacManager::Get().FindDropAt(team, target.point) != nullptr;
}
