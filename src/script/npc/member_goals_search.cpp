/*
 * Turns a soldier without a target toward an enemy his comrades fight, and brings one with a
 * target to a place he can fire from. Evaluate does the searching and stores a facing, and for the
 * aim also a destination and whether he can fire where he stands; Execute acts on these without
 * checking them again, so it must follow a successful Evaluate. For the aim the order of
 * preference is the present place, then the order's path, and the cover probe only when no path is
 * found. Each Execute schedules the next decision.
 */
#include "script/npc/member_goals_search.h"

#include "ai/actions/ai_action_manager.h"
#include "ai/actions/soldier_use_cover_action.h"
#include "ai/ai_actor.h"
#include "ai/ai_soldier.h"
#include "characters/soldier.h"
#include "core/debug/log.h"
#include "core/math/vector_ops.h"
#include "script/logical_expressions.h"
#include "script/npc/member_goals_engage.h"
#include "script/npc/member_soldier.h"
#include "script/script_manager.h"
#include "script/waypoint_path.h"
#include "world/core.h"
#include "world/world_services.h"

namespace {

// The take-cover probe of the aim: chosen only, round the anchor in the
// circle the soldier's guts give, standing, able to fire at the target's
// eye, within 1.0 of the place found; covered, free and in the area.
constexpr uint32_t kAimProbeMask = 0x82;
constexpr float kAimProbeDistance = 1.0f;
// The hold counts from the moment the action is given, while the two delays below count from when
// the soldier stops being busy.
constexpr float kHoldCoverSeconds = 5.0f;
constexpr float kTurnDecisionDelay = 0.5f;
constexpr float kMoveDecisionDelay = 1.0f;

// Height counts: an offset of (30, 40, 0) is 50.0 and within kSquadThreatReach, but (30, 40, 10)
// is about 50.99 and beyond it.
float NavDistance(const Vector3& a, const Vector3& b) {
  const Vector3 d{a.x - b.x, a.y - b.y, a.z - b.z};
  return Vec3Length(&d);
}

// A missing soldier or character counts as not out of ammunition, so callers must test for a null
// soldier themselves.
bool OutOfAmmo(CAIActor* soldier) {
  const CSoldier* character =
      soldier != nullptr ? static_cast<const CAISoldier*>(soldier)->SoldierCharacter() : nullptr;
  return character != nullptr && character->IsOutOfAmmo();
}

}  // namespace

void CMemberGoalSearch::Init(CMemberSoldier* owner, const COrderParams& order) {
  CMemberGoal::Init(owner, order);
  if (order.search != kOrderModeAimAtLast) return;
  AddChild<CMemberGoalFaceSquadThreat>(order);
  AddChild<CMemberGoalAimAtTarget>(order);
}

// --- Face the squad's threat ---

float CMemberGoalFaceSquadThreat::Evaluate(uint8_t*) {
  CAIActor* own = owner_->GetActor();
  if (own == nullptr || own->threat_list.GetPrimaryTargetAny() != nullptr) return 0.0f;
  const CCore* own_unit = own->core;
  // The 0 used without a unit never matches a comrade, because the loop skips all of them when
  // own_unit is null.
  const uint32_t colour = own_unit != nullptr ? own_unit->GetFactionColour() : 0u;
  const Vector3 at = own->GetNavPosition();
  for (CAIActor* comrade : CSpawnManager::Get().live_actors) {
    if (comrade == nullptr || comrade->IsIncapacitated()) continue;
    if (own_unit == nullptr || comrade->core == nullptr || comrade->core->GetFactionColour() != colour) continue;
    CAIThreatEntry* target = comrade->threat_list.GetPrimaryTarget();
    if (target == nullptr) continue;
    if (NavDistance(at, comrade->GetNavPosition()) > kSquadThreatReach) continue;
    CAIActor* enemy = target->TargetActor();
    // An enemy who has no threat entry for this soldier is passed over, and the scan goes on to
    // the next comrade.
    if (enemy == nullptr || enemy->threat_list.FindEntryForActor(own) == nullptr) continue;
    facing_ = HorizontalDirection(at, enemy->GetNavPosition());
    return 1.0f;
  }
  return 0.0f;
}

void CMemberGoalFaceSquadThreat::Execute() {
  StopSoldier();
  if (CAIActor* actor = owner_->GetActor()) QueueWalk(actor->GetPosition(), facing_, 1, 2);
  ScheduleUpdate(MakeNotExpression(owner_->BusyTrigger()), kTurnDecisionDelay);
}

// --- Aim at the target ---

float CMemberGoalAimAtTarget::Evaluate(uint8_t*) {
  CAIActor* soldier = owner_->Soldier();
  if (soldier == nullptr || OutOfAmmo(soldier)) return 0.0f;
  CAIActor* target = MemberTargetActor(owner_);
  if (target == nullptr) {
    // When the group has a target but he has none, the group's threats are shared and the question
    // is put again. The second answer can still be null, hence the second test.
    if (owner_->GetGroupTarget() == nullptr) return 0.0f;
    owner_->ShareGroupThreats();
    target = MemberTargetActor(owner_);
    if (target == nullptr) return 0.0f;
  }
  const Vector3 eye = target->GetEyePosition();
  if (owner_->CanFireFrom(soldier->GetEyePosition(), eye)) {
    can_fire_here_ = true;
    return 1.0f;
  }
  COrderParams order;
  owner_->GetOrder(order);
  const Vector3 at = soldier->GetPosition();
  if (const CWaypointPath* path = CScriptManager::Get().FindPath(order.path)) {
    // The first suitable point in the path's order, not the nearest.
    for (const CWaypoint& point : path->waypoints) {
      if (!owner_->IsPointCovered(point.position) || !owner_->IsDestinationFree(point.position)) continue;
      if (!owner_->CanFireFrom(point.position, eye)) continue;
      destination_ = point.position;
      facing_ = HorizontalDirection(at, destination_);
      // The flag outlives each evaluation, so it has to be reset here and after the probe; left
      // true from an earlier one, it would make Execute hold him in place and GetDestination
      // report no destination.
      can_fire_here_ = false;
      return 1.0f;
    }
    // A path without a suitable point ends the search; he is not sent to cover off the path.
    return 0.0f;
  }
  MemberCoverRequest request;
  request.area = owner_->GetCoverSearchArea(false, true);
  request.chooseOnly = true;
  request.hasNearPoint = true;
  // The search centres on his anchor, not on where he stands, so repeated moves do not carry the
  // centre along with him.
  request.nearPoint = owner_->GetAnchorPosition(false);
  request.arriveStanding = true;
  request.hasThreatPoint = true;
  request.threatPoint = eye;
  request.mustFireAt = true;
  request.maxDistance = kAimProbeDistance;
  request.constraintMask = kAimProbeMask;
  Vector3 cover;
  if (!ProbeCover(request, cover)) return 0.0f;
  destination_ = cover;
  facing_ = HorizontalDirection(at, cover);
  can_fire_here_ = false;
  return 1.0f;
}

void CMemberGoalAimAtTarget::Execute() {
  StopSoldier();
  // This must come before the scheduling below, or the new decision would be cancelled along with
  // the old ones.
  CScriptManager::Get().CancelEntriesFor(owner_);
  CAIActor* soldier = owner_->Soldier();
  if (can_fire_here_) {
    if (soldier != nullptr) {
      CAISoldierUseCoverActionRequest request = MakeEngageUseCoverRequest(soldier, false, false);
      const CAIActionHandle handle = CAISoldierUseCoverAction::Queue(request);
      GiveAction(handle);
      LOG_DEBUG(logcat::kScript, "member soldier %08X aims at his target from where he stands%s", owner_->NameHash(),
                handle.IsNone() ? ": no room for the action" : "");
    }
    // Set even when no action could be made, so he comes up for a decision after 5.0 s either way.
    ScheduleDecisionTimer(kHoldCoverSeconds);
    return;
  }
  QueueWalk(destination_, facing_, 1, 2);
  ScheduleUpdate(MakeNotExpression(owner_->BusyTrigger()), kMoveDecisionDelay);
  // Only the walk records a destination; holding where he stands claims nothing here.
  if (owner_->GetGroupAI() != nullptr) RecordGoalDestination(owner_->GetUnit(), destination_);
  LOG_DEBUG(logcat::kScript, "member soldier %08X goes to (%.2f, %.2f, %.2f) to aim at his target", owner_->NameHash(),
            static_cast<double>(destination_.x), static_cast<double>(destination_.y),
            static_cast<double>(destination_.z));
}
