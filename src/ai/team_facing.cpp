// The facings a fire team takes at walls: the facing of a wall cell by
// mode, the facing at any point of the navigation, the turn of members that
// stare into a nearby wall after a move in formation, and the test whether
// the members stand in a line.
#include <cmath>

#include "ai/actions/action_geometry.h"
#include "ai/actions/segment_probe.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "ai/ai_tuning.h"
#include "ai/formation.h"
#include "ai/nav/nav_cell.h"
#include "ai/nav/nav_flags.h"
#include "core/math/segment_tests.h"
#include "core/math/vector3_arith.h"

namespace {

// How close to end A a point must lie, on every axis, to count as standing
// on it.
constexpr float kOnEndTolerance = 0.01f;
// A member looks into the wall when its facing has a dot product with the
// wall's normal below this.
constexpr float kIntoWallDot = -0.2f;
// Members this close to the line stand in it.
constexpr float kLineTolerance = 0.5f;
constexpr float kLineHalfLength = 10000.0f;

bool OnEndA(const CNavCell* cell, const Vector3& point) {
  const Vector3& a = cell->A();
  return std::fabs(point.x - a.x) <= kOnEndTolerance && std::fabs(point.y - a.y) <= kOnEndTolerance &&
         std::fabs(point.z - a.z) <= kOnEndTolerance;
}

Vector3 Negated(const Vector3& v) { return Vector3{-v.x, -v.y, -v.z}; }

// A wall that is not a window: low walls are looked across.
bool IsLowWallCell(const CNavCell* cell) { return cell->IsLowWall(); }

// The point the member stands at, or its slot of the formation.
Vector3 MemberPoint(const CAISoldier* soldier, const CAIFormation* formation) {
  return formation != nullptr ? formation->SlotPoint(soldier->order_word) : soldier->GetPosition();
}

}  // namespace

void CAITeam::GetCellFacing(int32_t mode, const CNavCell* cell, CAITeam* team, const Vector3& point,
                            Vector3& facing, Vector3* copy) {
  const bool needs_cell = mode != 2 && mode != 6;
  if (needs_cell && cell == nullptr) {
    if (copy != nullptr) *copy = facing;
    return;
  }
  Vector3 u{0.0f, 0.0f, 0.0f};
  Vector3 n{0.0f, 0.0f, 0.0f};
  if (cell != nullptr) {
    u = SegmentDirection(cell);
    n = Vector3{-u.z, 0.0f, u.x};
  }
  switch (mode) {
    case 0:
    case 3:
    case 7:
      facing = IsLowWallCell(cell) ? Negated(n) : n;
      break;
    case 1:
      facing = OnEndA(cell, point) ? Negated(u) : u;
      break;
    case 2: {
      const CAISoldier* leader = team != nullptr ? team->GetLeaderSoldier() : nullptr;
      if (leader == nullptr) break;
      const Vector3 from = leader->GetPosition();
      const Vector3 to{point.x - from.x, 0.0f, point.z - from.z};
      if (std::sqrt(to.x * to.x + to.z * to.z) < 0.1f) {
        facing = leader->GetFacing();
      } else {
        facing = AIHorizontalUnit(to);
      }
      break;
    }
    case 4:
      facing = OnEndA(cell, point) ? u : Negated(u);
      break;
    case 5:
      facing = Negated(n);
      break;
    default:
      break;
  }
  if (copy != nullptr) *copy = facing;
}

bool CAITeam::GetFacingAtPoint(const Vector3& point, const int32_t* mode, const CNavCell* cell, Vector3& facing,
                               int32_t* out_mode) {
  AICornerEdge wall;
  int code = 0;
  if (!AINearestWallAt(point, wall, code)) return false;
  const int32_t used_mode = mode != nullptr ? *mode : code;
  const CNavCell* used_cell = cell != nullptr ? cell : wall.cell;
  GetCellFacing(used_mode, used_cell, this, point, facing, nullptr);
  if (out_mode != nullptr) *out_mode = used_mode;
  return true;
}

Vector3 CAITeam::GetFacingTowards(const Vector3& point) {
  const CAISoldier* leader = GetLeaderSoldier();
  if (leader == nullptr) return Vector3{0.0f, 0.0f, 1.0f};
  const Vector3 from = leader->GetPosition();
  const Vector3 f = AIHorizontalUnit(Vector3{point.x - from.x, 0.0f, point.z - from.z});
  if (f.x == 0.0f && f.z == 0.0f) return leader->GetFacing();
  return f;
}

int32_t CAITeam::ComputeFormationFacing(const uint32_t* facing_code, const CNavCell* cell, Vector3& heading,
                                        Vector3& facing_point, const Vector3& target) {
  if (heading.x == 0.0f && heading.z == 0.0f) {
    heading = GetFacingTowards(target);
    // A facing code asks for the facing the wall at the target gives.
    if (facing_code != nullptr) {
      const int32_t mode = static_cast<int32_t>(*facing_code);
      Vector3 at_wall = heading;
      if (GetFacingAtPoint(target, &mode, cell, at_wall, nullptr) && (at_wall.x != 0.0f || at_wall.z != 0.0f))
        heading = at_wall;
    }
  }
  facing_point = Vector3{target.x + heading.x, target.y, target.z + heading.z};
  return 0;
}

void CAITeam::TurnMembersFromWalls(int32_t mode) {
  const float scan_away = CAITuning::Get().Float(kAITuningScanningMinDistanceToScanAway);
  ForEachMemberSoldier([&](CAIActor* actor) {
    auto* soldier = static_cast<CAISoldier*>(actor);
    if (soldier->HasActiveAction()) return;
    const Vector3 look = soldier->GetFacing();
    const Vector3 eye = soldier->GetEyePosition();
    AICornerEdge wall;
    int code = 0;
    if (!AINearestWallAt(eye, wall, code) || wall.cell == nullptr) return;
    const int32_t slot = soldier->GetTeamSlot();
    if (stored_mode == 7 && (slot == 3 || slot == 4)) return;
    if (IsLowWallCell(wall.cell) || (wall.cell->CellFlags() & nav_cell_flag::kWindow) != 0) return;
    if (!(AIHorizontalDistance(eye, wall.point) < scan_away)) return;
    const Vector3 u = SegmentDirection(wall.cell);
    const Vector3 n{-u.z, 0.0f, u.x};
    if (!(vec3::Dot(look, n) < kIntoWallDot)) return;
    Vector3 facing = vec3::Dot(look, u) < 0.0f ? Negated(u) : u;
    GetFacingAtPoint(eye, &mode, nullptr, facing, nullptr);
    soldier->AimAt(facing);
  });
}

void CAITeam::AfterMoveUpdate(int32_t mode) { TurnMembersFromWalls(mode); }

void CAITeam::NoteLastMove(uint32_t kind, const Vector3& point, const Vector3& direction) {
  stored_mode = kind;
  stored_point = point;
  stored_direction = direction;
}

bool CAITeam::AreMembersInLine(const Vector3& direction, const CAIFormation* formation) {
  const CAISoldier* leader = GetLeaderSoldier();
  if (leader == nullptr) return false;
  const Vector3 r = MemberPoint(leader, formation);
  const Vector4 a{r.x - kLineHalfLength * direction.x, r.y - kLineHalfLength * direction.y,
                  r.z - kLineHalfLength * direction.z, 1.0f};
  const Vector4 b{r.x + kLineHalfLength * direction.x, r.y + kLineHalfLength * direction.y,
                  r.z + kLineHalfLength * direction.z, 1.0f};
  bool in_line = true;
  ForEachMemberSoldier([&](CAIActor* actor) {
    const Vector3 m = MemberPoint(static_cast<CAISoldier*>(actor), formation);
    const Vector4 p{m.x, m.y, m.z, 1.0f};
    Vector4 closest;
    ClosestPointOnSegment(&closest, &a, &p, &b);
    if (Vec3Distance(&closest, &p) > kLineTolerance) in_line = false;
  });
  return in_line;
}
