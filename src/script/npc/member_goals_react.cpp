/*
 * Steps a soldier away from another standing on top of him, and sends him into cover from a
 * hostile that can see him. For both goals Evaluate returns 1.0 or 0.0 and leaves its find in the
 * goal: a destination and facing, or the enemy's id. Execute works from those stored values, so it
 * belongs after an Evaluate that returned 1.0. Both scans settle on the first match in live actor
 * order, not the nearest.
 */
#include "script/npc/member_goals_react.h"

#include <cmath>

#include "ai/actions/ai_action_manager.h"
#include "ai/actions/soldier_actions.h"
#include "ai/actions/soldier_take_cover_action.h"
#include "ai/ai_actor.h"
#include "ai/ai_soldier.h"
#include "core/math/math_types.h"
#include "rules/line_of_sight.h"
#include "rules/side_relations.h"
#include "script/logical_expressions.h"
#include "script/npc/member_soldier.h"
#include "script/script_manager.h"
#include "script/waypoint_path.h"
#include "world/core.h"
#include "world/world_services.h"

void CMemberGoalReact::Init(CMemberSoldier* owner, const COrderParams& order) {
  CMemberGoal::Init(owner, order);
  AddChild<CMemberGoalUnstack>(order);
  AddChild<CMemberGoalTakeCover>(order);
}

// --- Unstack ---

float CMemberGoalUnstack::Evaluate(uint8_t*) {
  if (owner_->GetGroupAI() == nullptr) return 0.0f;
  CAIActor* own = owner_->Soldier();
  if (own == nullptr) return 0.0f;
  const Vector3 at = own->GetPosition();
  const uint32_t own_hash = own->GetNameHash();
  for (CAIActor* actor : CSpawnManager::Get().live_actors) {
    CAIActor* other = actor != nullptr ? actor->AsSoldier() : nullptr;
    // The hashes settle which of the two moves: with 0x10 and 0x20, 0x10 steps away and 0x20
    // stays. Being strict, the test also passes over the soldier himself.
    if (other == nullptr || other->IsIncapacitated() || !(other->GetNameHash() > own_hash)) continue;
    if ((static_cast<const CAISoldier*>(other)->flag_a & kSoldierBusy) != 0) continue;
    if (!(HorizontalDistance(other->GetPosition(), at) < 0.5f)) continue;
    COrderParams order;
    owner_->GetOrder(order);
    // Once the order's path is found, only its points are considered: when none will do, the scan
    // goes on to the next neighbour without trying the cover probe.
    if (const CWaypointPath* path = CScriptManager::Get().FindPath(order.path)) {
      const CWaypoint* best = nullptr;
      float best_distance = 0.0f;
      for (const CWaypoint& point : path->waypoints) {
        const float distance = HorizontalDistance(point.position, at);
        // With usable points at 0.4, 6.0, 3.0 and 3.0, the first is too near, 6.0 is taken, the
        // first 3.0 replaces it and the second does not.
        if (!(distance > 1.0f) || (best != nullptr && !(distance < best_distance))) continue;
        if (!owner_->IsPointCovered(point.position) || !owner_->IsDestinationFree(point.position)) continue;
        best = &point;
        best_distance = distance;
      }
      if (best == nullptr) continue;
      destination_ = best->position;
      facing_ = HorizontalDirection(at, destination_);
      return 1.0f;
    }
    const Vector3 eye = own->GetEyePosition();
    const Vector3 ahead = static_cast<const CAISoldier*>(own)->GetFacing();
    MemberCoverRequest request;
    request.area = owner_->GetCoverSearchArea(false, false);
    request.chooseOnly = true;
    request.hasThreatPoint = true;
    // The probe needs a threat though no enemy is involved, so it gets a point ahead of him: an
    // eye at (2, 0, 1) facing (1, 0, 0) gives (7, 0, 1).
    request.threatPoint = Vector3{eye.x + 5.0f * ahead.x, eye.y + 5.0f * ahead.y, eye.z + 5.0f * ahead.z};
    request.mustFireAt = true;
    request.maxDistance = 1.0f;
    request.constraintMask = 3;
    Vector3 cover;
    if (!ProbeCover(request, cover)) continue;
    destination_ = cover;
    facing_ = HorizontalDirection(cover, at);
    return 1.0f;
  }
  return 0.0f;
}

void CMemberGoalUnstack::Execute() {
  StartMove(destination_, facing_);
  ScheduleUpdate(MakeNotExpression(owner_->BusyTrigger()), 0.0f);
}

// --- Take cover from a hostile in sight ---

float CMemberGoalTakeCover::Evaluate(uint8_t*) {
  CAIActor* own = owner_->GetActor();
  if (own == nullptr) return 0.0f;
  const Vector3 at = own->GetPosition();
  const Vector4 to{at.x, at.y, at.z, 1.0f};
  for (CAIActor* actor : CSpawnManager::Get().live_actors) {
    if (actor == nullptr || actor->IsIncapacitated() || !actor->IsHostileTo(own)) continue;
    const Vector3 from_at = actor->GetPosition();
    const Vector4 from{from_at.x, from_at.y, from_at.z, 1.0f};
    if (!CheckLineOfSight(&from, CSideRelations::Get(), &to)) continue;
    // An id is kept, not the pointer, so that Execute looks the enemy up again and copes when he
    // is gone.
    enemy_ = actor->core != nullptr ? actor->core->entity_id : 0;
    return 1.0f;
  }
  return 0.0f;
}

void CMemberGoalTakeCover::Execute() {
  // Cleared first, so that GetDestination does not report the place of an earlier run when this
  // one makes no action.
  has_destination_ = false;
  StopSoldier();
  const CCore* enemy = CSpawnManager::Get().FindCore(enemy_);
  const CAIActor* enemy_actor = enemy != nullptr ? enemy->GetAIActor() : nullptr;
  CAIActor* soldier = owner_->Soldier();
  if (enemy_actor != nullptr && soldier != nullptr) {
    const Vector3 threat = enemy_actor->GetNavPosition();
    MemberCoverRequest request;
    request.area = CCoverSearchArea::Circle(20.0f);
    request.hasNearPoint = true;
    request.nearPoint = soldier->GetPosition();
    request.hasThreatPoint = true;
    request.threatPoint = threat;
    request.directionMode = 1;
    request.mustFireAt = true;
    request.maxDistance = 5.0f;
    request.constraintMask = 2;
    const CAIActionHandle handle = QueueMemberTakeCover(soldier, request);
    if (!handle.IsNone()) {
      soldier->AddAction(handle, kChannelKindCode, nullptr, false);
      if (const auto* action = static_cast<const CAISoldierTakeCoverAction*>(CAIActionManager::Get().Find(handle))) {
        destination_ = action->cover_point;
        has_destination_ = true;
      }
    } else {
      StopSoldier();
      owner_->TakeCover(threat, 0, false, false, false);
    }
  }
  // Scheduled outside the branches, so a soldier whose enemy has vanished, or who got the fallback
  // cover, still comes up for a decision.
  ScheduleUpdate(MakeNotExpression(owner_->BusyTrigger()), 1.0f);
}
