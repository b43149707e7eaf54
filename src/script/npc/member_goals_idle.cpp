/*
 * Gives a soldier something to do when no higher goal applies: stand, walk a path, keep near a
 * leader, take a firing position or leave play. The order's idle mode picks one child at Init, and
 * since that child applies every time, its Execute does the choosing. An Execute queues at most
 * one movement, notes where it leads if it knows, and arms the triggers for the next decision; the
 * despawn itself is the exception and arms none. Random choices draw from the shared script
 * generator.
 */
#include "script/npc/member_goals_idle.h"

#include <cmath>

#include "ai/actions/ai_action_manager.h"
#include "ai/actions/soldier_actions.h"
#include "ai/actions/soldier_take_cover_action.h"
#include "ai/ai_actor.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "core/math/vector3_arith.h"
#include "core/time/game_random.h"
#include "script/logical_expressions.h"
#include "script/npc/group_manager.h"
#include "script/npc/member_soldier.h"
#include "script/script_manager.h"
#include "script/timer_trigger.h"
#include "script/waypoint_path.h"
#include "world/core.h"
#include "world/world_services.h"

namespace {

CRandom& ScriptRandom() { return CGameRandom::Get().Generator(CGameRandom::kScripts); }

const CWaypointPath* IdlePath(const CMemberSoldier* owner) {
  COrderParams order;
  owner->GetOrder(order);
  return CScriptManager::Get().FindPath(order.idlePath);
}

}  // namespace

// Wait is the catch-all, so the branch gets one child whatever the mode's hash is, and a soldier
// whose order names no known mode still decides again.
void CMemberGoalIdle::Init(CMemberSoldier* owner, const COrderParams& order) {
  CMemberGoal::Init(owner, order);
  const uint32_t mode = order.idle;
  if (mode == kIdlePatrol || mode == kIdlePatrolRun)
    AddChild<CMemberGoalPatrol>(order);
  else if (mode == kIdleWander || mode == kIdleWanderRun)
    AddChild<CMemberGoalWander>(order);
  else if (mode == kIdleFollow)
    AddChild<CMemberGoalFollow>(order);
  else if (mode == kIdleHostileLoc)
    AddChild<CMemberGoalHostileLoc>(order);
  else if (mode == kIdleHostileLocRand)
    AddChild<CMemberGoalHostileLocRand>(order);
  else if (mode == kIdleDespawn)
    AddChild<CMemberGoalDespawn>(order);
  else
    AddChild<CMemberGoalWait>(order);
}

// --- Shared steps ---

bool CMemberGoalIdleLeaf::HasTarget() const {
  CAIActor* actor = owner_->GetActor();
  return actor != nullptr && actor->threat_list.GetPrimaryTargetAny() != nullptr;
}

void CMemberGoalIdleLeaf::ScheduleTimer(float seconds) {
  ScheduleUpdate(CTimerTrigger::Create(seconds, false, false, false), 0.0f);
}

// Whether the threat trigger is armed depends on his target at the moment of the call: a soldier
// who already has one gets none here, and relies on the other triggers and on the timer or busy
// trigger his goal adds.
void CMemberGoalIdleLeaf::ScheduleReactionDecisions(bool flanked) {
  if (!HasTarget()) ScheduleUpdate(owner_->ThreatTrigger(), 0.0f);
  if (flanked) ScheduleUpdate(owner_->FlankedTrigger(), owner_->FlankedDelay());
  if ((owner_->Conditions() & CMemberSoldier::kConditionGrenade) != 0)
    ScheduleUpdate(owner_->GrenadeDetectTrigger(), owner_->GrenadeDetectDelay());
  ScheduleUpdate(owner_->EnemyCloseTrigger(), 0.0f);
}

void CMemberGoalIdleLeaf::ScheduleWaitDecisions() {
  ScheduleReactionDecisions(true);
  ScheduleTimer(4.0f);
}

// Claiming the point needs a live group AI; the destination is noted either way, so GetDestination
// reports it for a soldier without a group as well.
void CMemberGoalIdleLeaf::WalkTo(const Vector3& point, const Vector3& facing, int32_t locomotion) {
  QueueWalk(point, facing, locomotion, 0);
  if (owner_->GetGroupAI() != nullptr) RecordGoalDestination(owner_->GetUnit(), point);
  NoteDestination(point);
}

// --- Wait ---

void CMemberGoalWait::Execute() {
  StopSoldier();
  ScheduleWaitDecisions();
}

// --- Patrol ---

void CMemberGoalPatrol::Init(CMemberSoldier* owner, const COrderParams& order) {
  CMemberGoal::Init(owner, order);
  run_ = order.idle == kIdlePatrolRun ? 1 : 0;
}

void CMemberGoalPatrol::Execute() {
  has_destination_ = false;
  last_target_ = -1;
  const CWaypointPath* path = IdlePath(owner_);
  const int32_t count = path != nullptr ? path->WaypointCount() : 0;
  if (count == 0) {
    ScheduleWaitDecisions();
    return;
  }
  int32_t from = owner_->FindNearestPathPoint(path, 20.0f);
  if (from < 0) {
    const Vector3 at = owner_->GetPosition();
    float best = 0.0f;
    // With no path point found within 20.0 he compares the free points by distance, and the strict
    // less-than keeps the lower index on a tie. If every point is taken he counts as standing on
    // 0.
    for (int32_t i = 0; i < count; ++i) {
      const Vector3& point = path->waypoints[static_cast<size_t>(i)].position;
      if (!owner_->IsDestinationFree(point)) continue;
      const float distance = vec3::Length(vec3::Sub(point, at));
      if (from < 0 || distance < best) {
        from = i;
        best = distance;
      }
    }
    if (from < 0) from = 0;
  }
  // On a path of four points, standing at 1 leads to 2, and standing at 3 makes 4 < 4 false, so he
  // goes back to 0. A single point leads to itself.
  const int32_t target = from + 1 < count ? from + 1 : 0;
  const CWaypoint& point = path->waypoints[static_cast<size_t>(target)];
  last_target_ = target;
  // An occupied point is not skipped: he looks again in 2.0 s. StopSoldier comes after this check,
  // so earlier movement is left alone here, though last_target_ already names the point.
  if (!owner_->IsDestinationFree(point.position)) {
    ScheduleTimer(2.0f);
    return;
  }
  StopSoldier();
  WalkTo(point.position, point.direction, run_);
  ScheduleUpdate(MakeNotExpression(owner_->BusyTrigger()), 1.0f);
  ScheduleReactionDecisions(false);
}

// --- Wander ---

void CMemberGoalWander::Init(CMemberSoldier* owner, const COrderParams& order) {
  CMemberGoal::Init(owner, order);
  run_ = order.idle == kIdleWanderRun ? 1 : 0;
}

void CMemberGoalWander::Execute() {
  has_destination_ = false;
  last_target_ = -1;
  StopSoldier();
  const CWaypointPath* path = IdlePath(owner_);
  const int32_t count = path != nullptr ? path->WaypointCount() : 0;
  if (count == 0) {
    ScheduleWaitDecisions();
    return;
  }
  const int32_t current = owner_->FindNearestPathPoint(path, 0.5f);
  // A path whose only point is the one he stands on leaves nowhere to go:
  // one draw, as a wander makes at least, and he waits.
  if (count == 1 && current == 0) {
    ScriptRandom().NextBelow(1);
    ScheduleWaitDecisions();
    return;
  }
  // The redraw can end because another index exists: with two or more points one differs from
  // current, and with a single point current is negative here, the 0 case having returned above.
  int32_t index = static_cast<int32_t>(ScriptRandom().NextBelow(static_cast<uint32_t>(count)));
  while (index == current) index = static_cast<int32_t>(ScriptRandom().NextBelow(static_cast<uint32_t>(count)));
  const CWaypoint& point = path->waypoints[static_cast<size_t>(index)];
  last_target_ = index;
  if (!owner_->IsDestinationFree(point.position)) {
    ScheduleTimer(2.0f);
    return;
  }
  WalkTo(point.position, point.direction, run_);
  ScheduleUpdate(MakeNotExpression(owner_->BusyTrigger()), 0.0f);
  if (!HasTarget()) ScheduleUpdate(owner_->ThreatTrigger(), 0.0f);
  ScheduleUpdate(owner_->EnemyCloseTrigger(), 0.0f);
}

// --- Despawn ---

void CMemberGoalDespawn::Execute() {
  has_destination_ = false;
  StopSoldier();
  const CWaypointPath* path = IdlePath(owner_);
  const int32_t count = path != nullptr ? path->WaypointCount() : 0;
  if (count == 0) {
    ScheduleWaitDecisions();
    return;
  }
  // Any point of the path serves as the exit, not just the one he was sent to. Nothing is
  // scheduled after DespawnCore, and the return keeps the rest of the method from using the
  // soldier.
  if (owner_->FindNearestPathPoint(path, 1.5f) >= 0) {
    CSpawnManager::Get().DespawnCore(owner_->GetUnit());
    return;
  }
  // The point is not tested for being free, so several soldiers may head for the same one.
  const uint32_t index = ScriptRandom().NextBelow(static_cast<uint32_t>(count));
  const Vector3& point = path->waypoints[index].position;
  const Vector3 facing = HorizontalDirection(owner_->GetPosition(), point);
  COrderParams order;
  owner_->GetOrder(order);
  // Without a target, and under an order other than kHoldSteal, he goes at locomotion 0 and a
  // threat on the way brings a new decision; if this goal is chosen again while he has a target,
  // he goes at 1.
  if (!HasTarget() && order.orderKind != order_kind::kHoldSteal) {
    QueueWalk(point, facing, 0, 0);
    ScheduleUpdate(owner_->ThreatTrigger(), 0.0f);
  } else {
    QueueWalk(point, facing, 1, 0);
  }
  NoteDestination(point);
  ScheduleUpdate(MakeNotExpression(owner_->BusyTrigger()), 0.0f);
}

// --- Hostile location ---

void CMemberGoalHostileLoc::Execute() {
  has_destination_ = false;
  StopSoldier();
  COrderParams order;
  owner_->GetOrder(order);
  CScriptManager& scripts = CScriptManager::Get();
  const CWaypointPath* path = scripts.FindPath(order.path);
  const CNamedPoint* location = scripts.FindNamedRecord(order.hostileLocator);
  CAIActor* actor = owner_->GetActor();
  if (location == nullptr || actor == nullptr) {
    ScheduleWaitDecisions();
    return;
  }
  const Vector3 target = location->position;
  // He can already hit the location, so he stays put and looks again in 3.0 s, or sooner by
  // trigger.
  if (owner_->CanFireFrom(actor->GetEyePosition(), target)) {
    if (!HasTarget()) ScheduleUpdate(owner_->ThreatTrigger(), 0.0f);
    ScheduleTimer(3.0f);
    ScheduleUpdate(owner_->EnemyCloseTrigger(), 0.0f);
    if ((owner_->Conditions() & CMemberSoldier::kConditionGrenade) != 0)
      ScheduleUpdate(owner_->GrenadeDetectTrigger(), owner_->GrenadeDetectDelay());
    return;
  }
  if (path != nullptr) {
    CList<Vector3> points;
    for (const CWaypoint& point : path->waypoints) points.PushBack(point.position);
    const Vector3* chosen =
        Random() ? owner_->PickRandomFreePoint(&points, target) : owner_->FindNearestFreePoint(&points, target);
    // The default is where he stands, so the nearest variant stays put when no point qualifies.
    // The random variant then takes the first free point in path order, whether or not it offers a
    // shot.
    Vector3 destination = owner_->GetPosition();
    if (chosen != nullptr) {
      destination = *chosen;
    } else if (Random()) {
      for (const Vector3& point : points) {
        if (!owner_->IsDestinationFree(point)) continue;
        destination = point;
        break;
      }
    }
    // WalkTo fixes the arrival pose at 0 and this walk asks for 2, so the group claim and the
    // noted destination are made here separately.
    QueueWalk(destination, HorizontalDirection(destination, target), 1, 2);
    if (owner_->GetGroupAI() != nullptr) RecordGoalDestination(owner_->GetUnit(), destination);
    NoteDestination(destination);
  } else {
    // No destination is noted on this course, so GetDestination returns false after it.
    owner_->TakeCover(target, 0, true, true, false);
  }
  ScheduleUpdate(MakeNotExpression(owner_->BusyTrigger()), 1.0f);
  ScheduleReactionDecisions(false);
}

// --- Follow ---

void CMemberGoalFollow::Execute() {
  has_destination_ = false;
  COrderParams order;
  owner_->GetOrder(order);
  const CCore* leader = CSpawnManager::Get().FindCore(order.followedEntity);
  CAIActor* soldier = owner_->Soldier();
  CAIActor* leader_soldier = leader != nullptr ? leader->GetAISoldier() : nullptr;
  if (soldier == nullptr || owner_->GetUnit() == nullptr || leader_soldier == nullptr) {
    ScheduleWaitDecisions();
    return;
  }
  StopSoldier();
  const Vector3 at = soldier->GetPosition();
  const Vector3 leader_at = leader_soldier->GetPosition();
  // Exactly 10.0 still counts as near; 10.1 sends him to cover.
  if (HorizontalDistance(at, leader_at) <= 10.0f) {
    ScheduleTimer(3.0f);
  } else {
    // The point to take cover from: the target's eye; without one, the eye
    // of the last soldier of the spawned list that is up (he himself when
    // nobody is).
    Vector3 threat = soldier->GetEyePosition();
    CAIThreatEntry* entry = soldier->threat_list.GetPrimaryTargetAny();
    const CAIActor* target = entry != nullptr ? entry->TargetActor() : nullptr;
    if (target != nullptr) {
      threat = target->GetEyePosition();
    } else {
      const Vector3 nav = soldier->GetNavPosition();
      for (CAIActor* actor : CSpawnManager::Get().live_actors) {
        CAIActor* other = actor != nullptr ? actor->AsSoldier() : nullptr;
        if (other == nullptr || other->IsIncapacitated()) continue;
        // No distance is kept for comparison, so this does not find the nearest soldier. Written
        // as a negated less-than, the test also skips a length that is NaN.
        if (!(vec3::Length(vec3::Sub(other->GetNavPosition(), nav)) < 9999.0f)) continue;
        threat = other->GetEyePosition();
      }
    }
    MemberCoverRequest request;
    request.area = CCoverSearchArea::Circle(10.0f);
    request.hasNearPoint = true;
    request.nearPoint = leader_at;
    request.hasThreatPoint = true;
    request.threatPoint = threat;
    request.fallbackIsSuccess = true;
    request.directionMode = 6;
    request.constraintMask = 2;
    const CAIActionHandle handle = QueueMemberTakeCover(soldier, request);
    if (!handle.IsNone()) soldier->AddAction(handle, kChannelKindCode, nullptr, false);
    // The cover point is read back from the queued action, so this lookup must follow the
    // queueing. If the action is not found, nothing is reserved or claimed and he tries again in
    // 3.0 s.
    const auto* cover = static_cast<const CAISoldierTakeCoverAction*>(CAIActionManager::Get().Find(handle));
    if (cover != nullptr) {
      auto* ai_soldier = static_cast<CAISoldier*>(soldier);
      if (CAITeam* team = ai_soldier->GetTeam()) {
        CAITeam::ReservePosition(team->GetSquad(), ai_soldier->unique_id, cover->cover_point);
        // He now holds a reserved destination: others keep off it.
        ai_soldier->flag_a |= kSoldierBusy;
      }
      if (owner_->GetGroupAI() != nullptr) owner_->GetGroupAI()->RecordGoalDestination(owner_->GetUnit(), cover->cover_point);
      NoteDestination(cover->cover_point);
      ScheduleUpdate(MakeNotExpression(owner_->BusyTrigger()), 1.0f);
    } else {
      ScheduleTimer(3.0f);
    }
  }
  ScheduleReactionDecisions(true);
}
