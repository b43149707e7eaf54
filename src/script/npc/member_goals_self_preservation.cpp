/*
 * Gets a soldier away from a flanker or an incoming grenade. Whether the order's path exists at
 * Init picks one of two pairs of goals: without a path they use cover, with one they move to a
 * usable point of it. Evaluate finds the danger and, except for the grenade goal without a path,
 * the place to go; Execute relies on what it stored. The flanker goals share one test for the
 * flanker, and the path goals one search for the nearest point.
 */
#include "script/npc/member_goals_self_preservation.h"

#include <cmath>

#include "ai/ai_actor.h"
#include "core/time/game_random.h"
#include "script/expression.h"
#include "script/logical_expressions.h"
#include "script/npc/member_soldier.h"
#include "script/script_manager.h"
#include "script/trigger.h"
#include "script/waypoint_path.h"
#include "world/core.h"
#include "world/projectile.h"

void CMemberGoalSelfPreservation::Init(CMemberSoldier* owner, const COrderParams& order) {
  CMemberGoal::Init(owner, order);
  if (order.selfPreservation != kOrderModeNormal) return;
  // The lookup here only picks the pair of goals. The path goals look the path up again at each
  // evaluation and return 0.0 if it is no longer found.
  if (CScriptManager::Get().FindPath(order.path) == nullptr) {
    AddChild<CMemberGoalCoverFromFlanker>(order);
    AddChild<CMemberGoalEvadeGrenade>(order);
  } else {
    AddChild<CMemberGoalFallBackFromFlanker>(order);
    AddChild<CMemberGoalEvadeGrenadeOnPath>(order);
  }
}

// Takes the flanker from the unit of the flanked trigger's expression, and drops him if he is not
// a soldier or if the owner has no threatening enemy. That enemy need not be the flanker. A
// non-null result also means that owner->Soldier() is not null, which the callers rely on when
// they use it untested.
CAIActor* MemberFlankingSoldier(CMemberSoldier* owner) {
  const CExpression* flanked = owner->FlankedTrigger().Get();
  const CCore* flanker = flanked != nullptr ? flanked->GetUnit() : nullptr;
  CAIActor* flanker_actor = flanker != nullptr ? flanker->GetAIActor() : nullptr;
  CAIActor* flanker_soldier = flanker_actor != nullptr ? flanker_actor->AsSoldier() : nullptr;
  if (flanker_soldier == nullptr) return nullptr;
  const CAIActor* own = owner->Soldier();
  if (own == nullptr || own->FindThreateningEnemy() == nullptr) return nullptr;
  return flanker_soldier;
}

namespace {

// The order's path, looked up afresh from a copy of the order; null when it
// names none the level holds.
const CWaypointPath* OrderPath(CMemberSoldier* owner) {
  COrderParams order;
  owner->GetOrder(order);
  return CScriptManager::Get().FindPath(order.path);
}

// Of the path's points that the soldier's checks accept (covered and free),
// the nearest to `at` by `distance`, beyond `beyond` of it; the first of
// equally near ones. Null when none is.
template <class Distance>
const CWaypoint* NearestUsablePoint(CMemberSoldier* owner, const CWaypointPath& path, const Vector3& at,
                                    float beyond, Distance distance) {
  const CWaypoint* best = nullptr;
  float best_distance = 0.0f;
  for (const CWaypoint& point : path.waypoints) {
    const float d = distance(point.position, at);
    // The null test is needed because best_distance starts at 0, which no point could beat. With
    // `beyond` 10 and usable points at 8, 25 and 14, 8 is dropped, 25 is taken and 14 replaces it.
    if (!(d > beyond) || (best != nullptr && !(d < best_distance))) continue;
    if (!owner->IsPointCovered(point.position) || !owner->IsDestinationFree(point.position)) continue;
    best = &point;
    best_distance = d;
  }
  return best;
}

float Distance3(const Vector3& a, const Vector3& b) {
  const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

}  // namespace

// --- Cover from a flanker ---

float CMemberGoalCoverFromFlanker::Evaluate(uint8_t*) {
  CAIActor* flanker = MemberFlankingSoldier(owner_);
  if (flanker == nullptr) return 0.0f;
  MemberCoverRequest request;
  request.area = owner_->GetCoverSearchArea(false, true);
  request.chooseOnly = true;
  request.hasNearPoint = true;
  request.nearPoint = owner_->GetAnchorPosition(false);
  request.hasThreatPoint = true;
  request.threatPoint = flanker->GetEyePosition();
  request.mustFireAt = true;
  request.maxDistance = 0.0f;
  request.constraintMask = 0x83;
  Vector3 cover;
  if (!ProbeCover(request, cover)) return 0.0f;
  destination_ = cover;
  facing_ = HorizontalDirection(owner_->Soldier()->GetPosition(), cover);
  return 1.0f;
}

void CMemberGoalCoverFromFlanker::Execute() {
  StartMove(destination_, facing_);
  ScheduleUpdate(MakeNotExpression(owner_->BusyTrigger()), 0.0f);
  // A second way to the next decision: an enemy coming close brings it on even while he is still
  // busy with the move.
  ScheduleUpdate(owner_->EnemyCloseTrigger(), 0.0f);
}

// --- Evade a grenade ---

float CMemberGoalEvadeGrenade::Evaluate(uint8_t* conditions) {
  // The bit is set before the search, so it is reported even when no projectile is found and the
  // result is 0.0. The OR keeps bits set by others.
  if (conditions != nullptr) *conditions |= CMemberSoldier::kConditionGrenade;
  grenade_ = owner_->FindIncomingProjectile();
  return grenade_ != nullptr ? 1.0f : 0.0f;
}

void CMemberGoalEvadeGrenade::Execute() {
  // Without a projectile from the last Evaluate nothing happens, and no decision is scheduled
  // either.
  if (grenade_ == nullptr) return;
  StopSoldier();
  // He takes cover from the projectile's target, not from where it is at the moment.
  owner_->TakeCover(grenade_->target, 1, false, true, false);
  // The draw comes from the scripts' own generator; an added or dropped draw would shift the
  // numbers that later script draws get.
  delay_ = DelayOfDraw(CGameRandom::Get().Generator(CGameRandom::kScripts).NextFloat());
  ScheduleUpdate(MakeNotExpression(owner_->BusyTrigger()), delay_);
  ScheduleUpdate(owner_->EnemyCloseTrigger(), 0.0f);
}

// --- Fall back along the path from a flanker ---

float CMemberGoalFallBackFromFlanker::Evaluate(uint8_t*) {
  if (MemberFlankingSoldier(owner_) == nullptr) return 0.0f;
  const CWaypointPath* path = OrderPath(owner_);
  if (path == nullptr) return 0.0f;
  const Vector3 at = owner_->Soldier()->GetPosition();
  // The -1.0 lets in a point he already stands on: its distance 0 is above -1.0 but would fail
  // against 0.0. Height counts in this distance.
  const CWaypoint* point = NearestUsablePoint(owner_, *path, at, -1.0f, Distance3);
  if (point == nullptr) return 0.0f;
  destination_ = point->position;
  // The direction runs from the point back to where he stands now, so he arrives facing the place
  // he left.
  facing_ = HorizontalDirection(destination_, at);
  return 1.0f;
}

void CMemberGoalFallBackFromFlanker::Execute() {
  StartMove(destination_, facing_);
  ScheduleUpdate(MakeNotExpression(owner_->BusyTrigger()), 0.0f);
}

// --- Evade a grenade along the path ---

float CMemberGoalEvadeGrenadeOnPath::Evaluate(uint8_t* conditions) {
  if (conditions != nullptr) *conditions |= CMemberSoldier::kConditionGrenade;
  if (owner_->FindIncomingProjectile() == nullptr) return 0.0f;
  const CWaypointPath* path = OrderPath(owner_);
  if (path == nullptr) return 0.0f;
  const Vector3 at = owner_->Soldier()->GetPosition();
  // The 10.0 is measured across from the soldier, not from the projectile, so nearer points are
  // left out even if they lie away from it. When no point is farther, the goal does not apply.
  const CWaypoint* point = NearestUsablePoint(owner_, *path, at, 10.0f, HorizontalDistance);
  if (point == nullptr) return 0.0f;
  destination_ = point->position;
  facing_ = HorizontalDirection(destination_, at);
  return 1.0f;
}

void CMemberGoalEvadeGrenadeOnPath::Execute() {
  // Unlike the goal without a path, this one adds no random delay and does not wait on the
  // enemy-close trigger.
  StartMove(destination_, facing_);
  ScheduleUpdate(MakeNotExpression(owner_->BusyTrigger()), 0.0f);
}
