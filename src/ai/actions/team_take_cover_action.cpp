#include "ai/actions/team_take_cover_action.h"

#include <cmath>

#include "ai/actions/soldier_take_cover_action.h"
#include "ai/actor_handle.h"
#include "ai/ai_soldier.h"
#include "ai/ai_squad.h"
#include "ai/ai_team.h"
#include "ai/ai_tuning.h"
#include "core/debug/log.h"
#include "world/game_object.h"

namespace {

constexpr float kShortFacing = 0.1f;
// The most members a team visits.
constexpr int kMaxMembers = 8;

// The unit vector from `from` to `to` (vertical part kept when asked), or
// false when it is shorter than 0.1.
bool DirectionBetween(const Vector3& from, const Vector3& to, bool horizontal, Vector3& out) {
  const float dx = to.x - from.x;
  const float dy = horizontal ? 0.0f : to.y - from.y;
  const float dz = to.z - from.z;
  const float xx = dx * dx;
  const float yy = dy * dy;
  const float zz = dz * dz;
  const float length = std::sqrt(xx + yy + zz);
  if (length < kShortFacing) return false;
  out = Vector3{dx / length, dy / length, dz / length};
  return true;
}

}  // namespace

bool CAITeamTakeCoverAction::Setup() {
  CAIActor* owner = GetOwnerTeam();
  CAITeam* team = owner != nullptr ? owner->AsTeam() : nullptr;
  CAISoldier* leader = team != nullptr ? team->GetLeaderSoldier() : nullptr;
  if (leader == nullptr || leader->IsOutOfAction()) {
    Finish(kFinishNormal);
    return true;
  }
  team->team_flags |= kTeamTookCover;
  flags |= kActionNoCancel;
  CAISquad* squad = team->GetSquad();
  CList<Vector3> no_claims;
  CList<Vector3>& claims = squad != nullptr ? squad->claimed_positions : no_claims;

  // The present positions are claimed; members without a target of their
  // own are noted, and the last remembered threat of any member is the
  // team's.
  CAIActor* remembered = nullptr;
  CAISoldier* members[kMaxMembers] = {};
  bool targetless[kMaxMembers] = {};
  int count = 0;
  // The leading soldier first, then the others in list order.
  members[count++] = leader;
  team->ForEachMemberSoldier([&](CAIActor* member) {
    auto* soldier = static_cast<CAISoldier*>(member);
    claims.PushBack(soldier->GetBodyPosition());
    if (soldier->threat_list.GetPrimaryTarget() == nullptr) {
      for (CAIThreatEntry& entry : soldier->threat_list.Entries()) {
        if (entry.lost_timer > 0.0f && entry.TargetActor() != nullptr) remembered = entry.TargetActor();
      }
    }
    if (soldier != leader && count < kMaxMembers) members[count++] = soldier;
  });
  for (int i = 0; i < count; ++i) targetless[i] = members[i]->threat_list.GetPrimaryTarget() == nullptr;
  if (squad != nullptr) {
    for (const uint32_t handle : squad->team_handles) {
      CAITeam* other = CActorHandle::Resolve(handle);
      if (other == nullptr || other == team) continue;
      other->ForEachMemberSoldier([&](CAIActor* member) { claims.PushBack(member->GetBodyPosition()); });
    }
  }

  const CAITeamTakeCoverActionRequest& request = GetRequest();
  const bool point_given = (request.options & CAITeamTakeCoverActionRequest::kPointGiven) != 0;
  const Vector3 leader_at = leader->GetBodyPosition();
  const Vector3 reference = point_given ? request.point : leader_at;
  Vector3 facing;
  bool facing_given = DirectionBetween(reference, leader_at, false, facing);
  if (!facing_given) facing = leader->GetFacing();
  AILayFormation(team, reference, facing, kFormationLine, formation_);

  const float search = CAITuning::Get().Float(kAITuningTakeCoverSearchDistance);
  const Vector3 threat_eye = remembered != nullptr ? remembered->GetEyePosition() : Vector3{0.0f, 0.0f, 0.0f};
  bool found = false;
  Vector3 first_cover{0.0f, 0.0f, 0.0f};
  for (int i = 0; i < count; ++i) {
    CAISoldier* member = members[i];
    const Vector3 centre = found ? first_cover : reference;
    const float distance = found ? search * 0.5f : search;
    const int slot = member->order_word;
    Vector3 search_point = member->GetBodyPosition();
    if (point_given && slot < CAIFormation::kSlots) {
      const Vector3& offset = formation_.offsets[slot];
      search_point = Vector3{centre.x + offset.x, centre.y + offset.y, centre.z + offset.z};
    }
    // The search runs round the centre (once a first member found cover,
    // round that cover, so the team keeps together); the member's own
    // search point is its fallback. A member without a target of its own
    // takes cover from the team's remembered threat.
    const bool threat_given = targetless[i] && remembered != nullptr;
    CAISoldierTakeCoverActionRequest cover(member, CAISearchRegion::Circle(distance), 0, &centre, &claims,
                                           CAISoldierTakeCoverActionRequest::kAnyCover, 0, 0, 1, &search_point,
                                           facing_given ? &facing : nullptr, 0, 0,
                                           threat_given ? &threat_eye : nullptr,
                                           CAISoldierTakeCoverActionRequest::kModeNone, 0, 0.0f, 0);
    const CAIActionHandle handle = CAISoldierTakeCoverAction::Queue(cover);
    auto* child = static_cast<CAISoldierTakeCoverAction*>(CAIActionManager::Get().Find(handle));
    if (child == nullptr || (child->state & CAISoldierTakeCoverAction::kCoverFound) == 0) continue;
    claims.PushBack(child->cover_point);
    member->AddAction(handle, kChannelKindCode, this, false);
    LOG_DEBUG("ai", "team take-cover: unit %u takes cover at (%.2f, %.2f, %.2f)",
              CSerializable::GetId(member->GetUnit()), child->cover_point.x, child->cover_point.y,
              child->cover_point.z);
    if (!found) {
      found = true;
      first_cover = child->cover_point;
      if (!DirectionBetween(first_cover, leader_at, true, facing)) facing = leader->GetFacing();
      AILayFormation(team, first_cover, facing, kFormationLine, formation_);
    }
  }
  if (!found) Finish(kFinishNormal);
  return true;
}

void CAITeamTakeCoverAction::OnFinish(int) {
  CAIActor* owner = GetOwnerTeam();
  CAITeam* team = owner != nullptr ? owner->AsTeam() : nullptr;
  if (team == nullptr) return;
  LOG_DEBUG("ai", "team take-cover: team %08X done", team->GetNameHash());
  // Every claim of the squad goes, other teams' included.
  if (CAISquad* squad = team->GetSquad()) squad->claimed_positions.Clear();
}
