// The small questions asked of a fire team and the member flags set all at
// once. A walk covers the first buddy team, then the second, then the
// team's own member soldiers.
#include <cmath>

#include "ai/actions/team_get_los_action.h"
#include "ai/actions/team_move_formation_action.h"
#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "ai/formation.h"
#include "ai/leader_record.h"
#include "core/math/segment_tests.h"
#include "core/math/vector_ops.h"
#include "rules/faction_manager.h"
#include "world/game_object.h"

namespace {

// Calls `visit` for each member soldier of both buddy teams and of the team;
// stops when it answers true and answers so.
template <class Visit>
bool WalkMembers(CAITeam* team, Visit visit) {
  bool hit = false;
  auto walk = [&](CAITeam* part) {
    part->ForEachMemberSoldier([&](CAIActor* member) {
      if (!hit && visit(static_cast<CAISoldier*>(member))) hit = true;
    });
  };
  for (CAIBuddyTeam* buddy : team->buddy_teams)
    if (buddy != nullptr && !hit) walk(buddy);
  if (!hit) walk(team);
  return hit;
}

const CFaction* LeaderFaction(CAITeam* team) {
  const CAISoldier* leader = team->GetLeaderSoldier();
  const CGameObject* unit = leader != nullptr ? leader->GetUnit() : nullptr;
  return unit != nullptr ? CFactionManager::Get().FindFaction(unit->faction_hash) : nullptr;
}

}  // namespace

void CAITeam::SetMembersFireOnMove(bool value) {
  WalkMembers(this, [value](CAISoldier* soldier) {
    soldier->flag_b = value ? soldier->flag_b | (1u << 7) : soldier->flag_b & ~(1u << 7);
    return false;
  });
}

bool CAITeam::IsAnyMemberBusy() {
  return WalkMembers(this, [](CAISoldier* soldier) {
    return (soldier->GetLeaderRecord().flags & kRecordAlerted) != 0;
  });
}

bool CAITeam::IsAnyMemberInVehicle() {
  return WalkMembers(this, [](CAISoldier* soldier) { return soldier->IsAboardVehicle(); });
}

bool CAITeam::AreAllMembersInVehicles() {
  return !WalkMembers(this, [](CAISoldier* soldier) { return !soldier->IsAboardVehicle(); });
}

Vector3 CAITeam::GetCentroid() {
  Vector3 sum{0.0f, 0.0f, 0.0f};
  int count = 0;
  ForEachMemberSoldier([&](CAIActor* member) {
    const Vector3 at = member->GetPosition();
    sum.x += at.x;
    sum.y += at.y;
    sum.z += at.z;
    ++count;
  });
  if (count == 0) {
    // No member to average: the leader's place, else the origin.
    const CAISoldier* leader_soldier = GetLeaderSoldier();
    return leader_soldier != nullptr ? leader_soldier->GetPosition() : Vector3{0.0f, 0.0f, 0.0f};
  }
  const float n = static_cast<float>(count);
  return Vector3{sum.x / n, sum.y / n, sum.z / n};
}

bool CAITeam::IsLinedUpAlong(const Vector3& direction, const CAIFormation* formation) {
  // A member farther than this from the line breaks it.
  constexpr float kOffLine = 0.5f;
  constexpr float kReach = 10000.0f;
  CAISoldier* leader_soldier = GetLeaderSoldier();
  auto point_of = [formation](CAISoldier* soldier) {
    if (formation == nullptr) return soldier->GetPosition();
    const int slot = soldier->order_word;
    if (slot >= CAIFormation::kSlots) return formation->anchor;
    const Vector3& offset = formation->offsets[slot];
    return Vector3{formation->anchor.x + offset.x, formation->anchor.y + offset.y, formation->anchor.z + offset.z};
  };
  if (leader_soldier == nullptr) return false;
  const Vector3 through = point_of(leader_soldier);
  const Vector4 from{through.x - direction.x * kReach, through.y - direction.y * kReach,
                     through.z - direction.z * kReach, 1.0f};
  const Vector4 to{through.x + direction.x * kReach, through.y + direction.y * kReach,
                   through.z + direction.z * kReach, 1.0f};
  bool lined_up = true;
  ForEachMemberSoldier([&](CAIActor* member) {
    if (!lined_up) return;
    const Vector3 at = point_of(static_cast<CAISoldier*>(member));
    const Vector4 p{at.x, at.y, at.z, 1.0f};
    Vector4 nearest{0.0f, 0.0f, 0.0f, 1.0f};
    ClosestPointOnSegment(&nearest, &from, &p, &to);
    const Vector3 d{at.x - nearest.x, at.y - nearest.y, at.z - nearest.z};
    if (Vec3Length(&d) > kOffLine) lined_up = false;
  });
  return lined_up;
}

bool CAITeam::IsLOSPlanReady() const {
  if (CAIAction* sight = FindFirst(&CAIAction::AsTeamGetLOS)) {
    return static_cast<const CAITeamGetLOSAction*>(sight)->plan.ready != 0;
  }
  if (CAIAction* move = FindFirst(&CAIAction::AsTeamMoveFormation)) {
    return static_cast<const CAITeamMoveFormationAction*>(move)->plan.ready != 0;
  }
  return true;
}

bool CAITeam::IsFactionTeam(int index) {
  if (index < 0 || index >= 4) return false;
  const CFaction* faction = LeaderFaction(this);
  return faction != nullptr && faction->fire_teams[index] == name_hash;
}

CAITeam* CAITeam::GetPartnerTeam() {
  const int index = GetFireTeamIndex();
  if (index >= 4) return nullptr;
  const CFaction* faction = LeaderFaction(this);
  const uint32_t partner = faction != nullptr ? faction->fire_teams[index ^ 1] : 0;
  if (partner == 0 || partner == name_hash) return nullptr;
  return CAIManager::Get().FindTeamByName(partner);
}

int CAITeam::GetFireTeamIndex() {
  for (int i = 0; i < 4; ++i)
    if (IsFactionTeam(i)) return i;
  return 4;
}
