/*
 * Moves a soldier along his order's path in answer to his target, in three ways: to the first
 * point that brings him nearer, to a random one, or to the next in sequence. Evaluation does the
 * choosing and leaves destination_ and facing_ behind; execution hands them to one shared step, so
 * it depends on an earlier evaluation that returned 1.0. That step walks to the point or,
 * depending on how exposed the point is to a viewer, queues a fire action there, then claims the
 * point in the group and arms the next decision.
 */
#include "script/npc/member_goals_path.h"

#include <vector>

#include "ai/actions/soldier_actions.h"
#include "ai/actions/soldier_take_cover_action.h"
#include "ai/ai_actor.h"
#include "ai/ai_soldier.h"
#include "core/debug/log.h"
#include "core/math/vector3_arith.h"
#include "core/time/game_random.h"
#include "rules/cover_evaluation.h"
#include "rules/cover_segment.h"
#include "rules/side_relations.h"
#include "script/logical_expressions.h"
#include "script/npc/member_goals_advance.h"
#include "script/npc/member_soldier.h"
#include "script/npc/script_fire_requests.h"
#include "script/script_manager.h"
#include "script/unit_state_triggers.h"
#include "world/core.h"

// The point must be more than 1.5 nearer the target than the soldier is: from 10.0 away, a point
// at 8.4 passes (9.9) and one at 8.5 fails. With same_side it must also lie on his side of the
// target. Put him at 0 and the target at 10 on a line: a point at 4 gives a dot product of 1 and
// passes, one at 13 gives -1 and fails although it is only 3.0 from the target. A point level with
// the target gives 0 and passes.
bool IsAdvancePoint(const Vector3& point, const Vector3& target_at, float soldier_distance, bool same_side,
                    const Vector3& soldier_nav, const Vector3& target_nav) {
  if (!(HorizontalDistance(point, target_at) + 1.5f < soldier_distance)) return false;
  if (!same_side) return true;
  const Vector3 u = vec3::Unit(vec3::Sub(target_nav, soldier_nav));
  const Vector3 w = vec3::Unit(vec3::Sub(point, target_nav));
  return vec3::Dot(w, vec3::Scale(u, -1.0f)) >= 0.0f;
}

bool AdvancePointWalks(int32_t level, const CNavCell* edge) {
  // At a level above kCoverExposed he walks only to an edge that is usable cover; a point without
  // an edge is then one to fire from.
  return level <= kCoverExposed || (edge != nullptr && AIIsUsableCover(edge));
}

namespace {

CRandom& PathAdvanceRandom() { return CGameRandom::Get().Generator(CGameRandom::kScripts); }

const CWaypointPath* AdvancePath(const CMemberSoldier* owner) {
  COrderParams order;
  owner->GetOrder(order);
  return CScriptManager::Get().FindPath(order.path);
}

// The soldier's target soldier when it is fully covered from him; null
// otherwise.
CAIActor* CoveredTargetSoldier(CMemberSoldier* owner) {
  CAIActor* target = MemberTargetSoldier(owner);
  return target != nullptr && IsTargetFullyCovered(owner, target) ? target : nullptr;
}

// The points covered, free, within guts and with a line of fire at the
// target's eye.
constexpr uint32_t kAdvancePointMask = 0x27;
constexpr uint32_t kCoveredFreeMask = 0x03;

// The last known place of the soldier's primary target; his own position
// without one.
Vector3 TargetLastKnown(CMemberSoldier* owner) {
  CAIActor* own = owner->GetActor();
  const CAIThreatEntry* entry = own != nullptr ? own->threat_list.GetPrimaryTargetAny() : nullptr;
  return entry != nullptr ? entry->last_known : owner->GetPosition();
}

}  // namespace

// --- The shared step ---

bool CMemberGoal::AdvanceOrFire(const Vector3& destination, const Vector3& facing, const Vector3& viewer,
                                bool random_wait) {
  StopSoldier();
  CAIActor* soldier = owner_->Soldier();
  bool fires = false;
  if (soldier != nullptr) {
    const Vector4 point{destination.x, destination.y, destination.z, 1.0f};
    const Vector4 from{viewer.x, viewer.y, viewer.z, 1.0f};
    CCoverSegment* cover = nullptr;
    const int32_t level = EvaluatePointExposure(&point, CSideRelations::Get(), &from, soldier, &cover, false, false);
    const CNavCell* edge = cover != nullptr ? cover->FindNearestEdge(&point) : nullptr;
    if (AdvancePointWalks(level, edge)) {
      QueueWalk(destination, facing, 1, 2);
    } else {
      fires = true;
      CAISoldierFireActionRequest request =
          MakeScriptFireRequest(soldier, kScriptFireAtUnit, destination, TargetLastKnown(owner_));
      request.options = kPathFireOptions;
      const bool given = GiveAction(CAISoldierFireAction::Queue(request));
      LOG_DEBUG(logcat::kScript, "member soldier %08X fires from the path point (%.2f, %.2f, %.2f)%s",
                owner_->NameHash(), static_cast<double>(destination.x), static_cast<double>(destination.y),
                static_cast<double>(destination.z), given ? "" : ": no room for the fire action");
      // The moving flag only for a fire he was given: nothing else would
      // clear it.
      if (given) {
        static_cast<CAISoldier*>(soldier)->flag_a |= kSoldierBusy;
        ScheduleUpdate(MakeNotExpression(CMovingTrigger::Create(owner_->GetUnit())), 2.0f);
      }
    }
  }
  // Reached whether he walks, fires or had no room for the fire action, so the point is claimed
  // and a decision armed in each case.
  if (owner_->GetGroupAI() != nullptr) RecordGoalDestination(owner_->GetUnit(), destination);
  if (random_wait) {
    // A draw of 0.5 makes the pause 8.0 + 2.0 = 10.0 s once he is not busy. The second trigger has
    // no delay, so being flanked while not busy cuts the pause short.
    const float r = PathAdvanceRandom().NextFloat();
    ScheduleUpdate(MakeNotExpression(owner_->BusyTrigger()), 8.0f + 4.0f * r);
    ScheduleUpdate(MakeAndExpressionRef(MakeNotExpression(owner_->BusyTrigger()), owner_->FlankedTrigger()), 0.0f);
  } else {
    ScheduleUpdate(MakeNotExpression(owner_->BusyTrigger()), 0.0f);
  }
  ScheduleUpdate(owner_->EnemyCloseTrigger(), 0.0f);
  return fires;
}

// --- Advance on the path ---

float CMemberGoalAdvanceOnPath::Evaluate(uint8_t*) {
  CAIActor* target = CoveredTargetSoldier(owner_);
  if (target == nullptr) return 0.0f;
  const CWaypointPath* path = AdvancePath(owner_);
  if (path == nullptr) return 0.0f;
  const CAIActor* own = owner_->GetActor();
  const Vector3 at = owner_->GetPosition();
  const Vector3 target_at = target->GetPosition();
  const float distance = HorizontalDistance(at, target->GetNavPosition());
  const Vector3 own_nav = own->GetNavPosition();
  const Vector3 target_nav = target->GetNavPosition();
  // Path order decides, not distance: the first point that passes wins. The geometric test stands
  // first, so CheckPoint runs only on points that pass it.
  int32_t chosen = FirstUsablePointAfter(*path, -1, [&](const Vector3& p) {
    return IsAdvancePoint(p, target_at, distance, true, own_nav, target_nav) &&
           owner_->CheckPoint(p, kAdvancePointMask);
  });
  if (chosen < 0) {
    // On the path with nowhere nearer to go he stays; off it he joins it.
    if (owner_->FindNearestPathPoint(path, 0.5f) >= 0) return 0.0f;
    // Joining the path asks less of a point than advancing along it: 0x03 lacks the guts and
    // line-of-fire bits of 0x27.
    chosen = owner_->FindNearestUsablePathPoint(*path, at, kCoveredFreeMask);
    if (chosen < 0) return 0.0f;
  }
  destination_ = path->waypoints[static_cast<size_t>(chosen)].position;
  facing_ = HorizontalDirection(destination_, target_at);
  return 1.0f;
}

void CMemberGoalAdvanceOnPath::Execute() {
  AdvanceOrFire(destination_, facing_, TargetLastKnown(owner_), false);
}

// --- Random advance on the path ---

float CMemberGoalRandomAdvanceOnPath::Evaluate(uint8_t*) {
  // The draw comes before every other test, so each evaluation uses up a number of the shared
  // script generator, target or not. If draws spread evenly from 0 to 1, about 15 in 100 get past
  // this check.
  const float r = PathAdvanceRandom().NextFloat();
  if (r < 0.85f) return 0.0f;
  CAIActor* target = CoveredTargetSoldier(owner_);
  if (target == nullptr) return 0.0f;
  const CWaypointPath* path = AdvancePath(owner_);
  if (path == nullptr) return 0.0f;
  const Vector3 target_at = target->GetPosition();
  const float distance = HorizontalDistance(owner_->GetPosition(), target->GetNavPosition());
  std::vector<int32_t> candidates;
  for (int32_t i = 0; i < path->WaypointCount(); ++i) {
    const Vector3& p = path->waypoints[static_cast<size_t>(i)].position;
    // With same_side false, points beyond the target count too and the two nav arguments go
    // unread; p merely fills their places.
    if (IsAdvancePoint(p, target_at, distance, false, p, p) && owner_->CheckPoint(p, kAdvancePointMask))
      candidates.push_back(i);
  }
  if (candidates.empty()) return 0.0f;
  const uint32_t k = PathAdvanceRandom().NextBelow(static_cast<uint32_t>(candidates.size()));
  destination_ = path->waypoints[static_cast<size_t>(candidates[k])].position;
  facing_ = HorizontalDirection(destination_, target_at);
  return 1.0f;
}

void CMemberGoalRandomAdvanceOnPath::Execute() {
  // The target is looked up again because it may have changed since Evaluate. Its actual eye is
  // the viewer here, with the last known place used when there is no target soldier.
  CAIActor* target = MemberTargetSoldier(owner_);
  const Vector3 viewer = target != nullptr ? target->GetEyePosition() : TargetLastKnown(owner_);
  AdvanceOrFire(destination_, facing_, viewer, true);
}

// --- Sequential advance ---

float CMemberGoalSequentialAdvance::Evaluate(uint8_t*) {
  CAIActor* own = owner_->GetActor();
  CAIThreatEntry* entry = own != nullptr ? own->threat_list.GetPrimaryTargetAny() : nullptr;
  CAIActor* target_actor = entry != nullptr ? entry->TargetActor() : nullptr;
  if (target_actor == nullptr) return 0.0f;
  const CWaypointPath* path = AdvancePath(owner_);
  if (CAIActor* target = target_actor->AsSoldier()) {
    if (!IsTargetFullyCovered(owner_, target)) return 0.0f;
    // A missing path gives -1 as well, just like standing off the path; the null test further down
    // then ends the evaluation.
    const int32_t on = path != nullptr ? owner_->FindNearestPathPoint(path, 0.5f) : -1;
    if (on >= 0) {
      const Vector3 eye = target->GetEyePosition();
      // The search starts after the point he stands on, so from 2 it begins with 3. When no point
      // passes he stays, and the joining step below is not tried.
      const int32_t next = FirstUsablePointAfter(*path, on, [&](const Vector3& p) {
        return owner_->IsPointCovered(p) && owner_->IsDestinationFree(p) && owner_->IsMoveWithinGuts(p) &&
               owner_->CanFireFrom(p, eye);
      });
      if (next < 0) return 0.0f;
      destination_ = path->waypoints[static_cast<size_t>(next)].position;
      facing_ = HorizontalDirection(destination_, target->GetPosition());
      return 1.0f;
    }
  }
  // Not yet on the path (or a target that is no soldier): he joins it at
  // its first covered, free point, facing back the way he came.
  if (path == nullptr || owner_->FindNearestPathPoint(path, 0.5f) >= 0) return 0.0f;
  // Neither guts nor a line of fire is asked of the joining point; those tests come with the next
  // step along the path.
  const int32_t first = FirstUsablePointAfter(
      *path, -1, [&](const Vector3& p) { return owner_->IsPointCovered(p) && owner_->IsDestinationFree(p); });
  if (first < 0) return 0.0f;
  destination_ = path->waypoints[static_cast<size_t>(first)].position;
  facing_ = HorizontalDirection(destination_, owner_->GetPosition());
  return 1.0f;
}

void CMemberGoalSequentialAdvance::Execute() {
  AdvanceOrFire(destination_, facing_, TargetLastKnown(owner_), false);
}
