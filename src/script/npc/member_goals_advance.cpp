/*
 * Builds the advance branch from the order and moves a soldier from cover to cover toward a target
 * who is in full cover himself. The two cover goals share one probe request and differ in its mode
 * and distance and in how often they try. Evaluate leaves the place found in destination_ and
 * facing_, and Execute walks there, so Execute relies on an Evaluate that answered 1.0. It then
 * schedules the next decision, for when the soldier is free again or an enemy comes close.
 */
#include "script/npc/member_goals_advance.h"

#include "ai/ai_actor.h"
#include "core/debug/log.h"
#include "core/time/game_random.h"
#include "rules/cover_evaluation.h"
#include "rules/side_relations.h"
#include "script/logical_expressions.h"
#include "script/npc/member_goals_area.h"
#include "script/npc/member_goals_engage.h"
#include "script/npc/member_goals_path.h"
#include "script/npc/member_soldier.h"
#include "script/script_manager.h"
#include "world/core.h"

void CMemberGoalAdvance::Init(CMemberSoldier* owner, const COrderParams& order) {
  CMemberGoal::Init(owner, order);
  // Looked up once, while the tree is built: a path that turns up later does not change the
  // children.
  const bool has_path = CScriptManager::Get().FindPath(order.path) != nullptr;
  if (order.hasArea != 0) AddChild<CMemberGoalReturnToArea>(order);
  if (order.useEmplacedWeapon != 0) AddChild<CMemberGoalUseEmplacedWeapon>(order);
  if (order.advance == kOrderModeNormal) {
    if (has_path)
      AddChild<CMemberGoalAdvanceOnPath>(order);
    else
      AddChild<CMemberGoalAdvanceToCover>(order);
  } else if (order.advance == kAdvanceRandom) {
    if (has_path) {
      AddChild<CMemberGoalRandomAdvanceOnPath>(order);
      AddChild<CMemberGoalAdvanceOnPath>(order);
    } else {
      // The random goal stands ahead of the steady one because it declines most evaluations and
      // lets the next child have its turn. In the other order it would be asked only when the
      // steady goal had found nothing.
      AddChild<CMemberGoalRandomAdvanceToCover>(order);
      AddChild<CMemberGoalAdvanceToCover>(order);
    }
  } else if (order.advance == kAdvanceSequential) {
    // Without a path this mode adds no advance child, and the engage child follows directly.
    if (has_path) AddChild<CMemberGoalSequentialAdvance>(order);
  }
  if (order.engage == kOrderModeNormal)
    AddChild<CMemberGoalEngage>(order);
  else if (order.engage == kEngageSniper)
    AddChild<CMemberGoalSnipe>(order);
  else if (order.engage == kEngageNoFire)
    AddChild<CMemberGoalHoldFire>(order);
}

CAIActor* MemberTargetSoldier(CMemberSoldier* owner) {
  CAIActor* own = owner->GetActor();
  if (own == nullptr) return nullptr;
  CAIThreatEntry* entry = own->threat_list.GetPrimaryTargetAny();
  CAIActor* target = entry != nullptr ? entry->TargetActor() : nullptr;
  return target != nullptr ? target->AsSoldier() : nullptr;
}

bool IsTargetFullyCovered(CMemberSoldier* owner, const CAIActor* target) {
  const CAIActor* own = owner->GetActor();
  if (own == nullptr || target == nullptr) return false;
  const Vector3 at = target->GetNavPosition();
  const Vector3 eye = own->GetEyePosition();
  const Vector4 point{at.x, at.y, at.z, 1.0f};
  const Vector4 from{eye.x, eye.y, eye.z, 1.0f};
  // Only level 4 counts. A target less covered than that, or a missing actor, gives false, and
  // both cover goals here then decline and leave the decision to the children after them.
  return EvaluatePointExposure(&point, CSideRelations::Get(), &from, target, nullptr, false, false) == 4;
}

namespace {

// The advance probe: round the anchor, in the circle the soldier's guts
// give, toward the target's eye, standing, able to fire, covered, free,
// within guts and in the area.
MemberCoverRequest AdvanceProbe(CMemberSoldier* owner, const Vector3& target_eye, uint32_t mode, float distance) {
  MemberCoverRequest request;
  request.area = owner->GetCoverSearchArea(false, true);
  request.chooseOnly = true;
  request.hasNearPoint = true;
  request.nearPoint = owner->GetAnchorPosition(false);
  request.arriveStanding = true;
  request.hasThreatPoint = true;
  request.threatPoint = target_eye;
  request.directionMode = mode;
  request.mustFireAt = true;
  request.maxDistance = distance;
  // 135 is 0x87, that is 0x80 + 0x04 + 0x02 + 0x01: all four point tests listed at
  // MemberCoverRequest.
  request.constraintMask = 135;
  return request;
}

float DrawScriptFloat() { return CGameRandom::Get().Generator(CGameRandom::kScripts).NextFloat(); }

}  // namespace

// --- Advance to cover ---

float CMemberGoalAdvanceToCover::Evaluate(uint8_t*) {
  CAIActor* target = MemberTargetSoldier(owner_);
  if (target == nullptr || !IsTargetFullyCovered(owner_, target)) return 0.0f;
  const Vector3 eye = target->GetEyePosition();
  // GetActor needs no null check here, because MemberTargetSoldier has already answered null for
  // an owner without an actor.
  const Vector3 at = owner_->GetActor()->GetPosition();
  Vector3 cover;
  if (!ProbeCover(AdvanceProbe(owner_, eye, 2, 6.0f), cover)) {
    // A soldier who can fire from where he stands stays there, and 0.0 passes the decision on to
    // the engage child. The short probe is left for one who cannot.
    if (owner_->CanFireFrom(owner_->GetActor()->GetEyePosition(), eye)) return 0.0f;
    if (!ProbeCover(AdvanceProbe(owner_, eye, 0, 1.0f), cover)) return 0.0f;
  }
  destination_ = cover;
  // He faces the way he walks, not the target. If the cover is where he already stands, this is
  // the null vector.
  facing_ = HorizontalDirection(at, cover);
  return 1.0f;
}

void CMemberGoalAdvanceToCover::Execute() {
  StartMove(destination_, facing_);
  ScheduleUpdate(MakeNotExpression(owner_->BusyTrigger()), 0.0f);
  ScheduleUpdate(owner_->EnemyCloseTrigger(), 0.0f);
}

// --- Random advance to cover ---

float CMemberGoalRandomAdvanceToCover::Evaluate(uint8_t*) {
  // Drawn before the target is looked at, so an evaluation takes one number from the generator
  // with or without a target. A draw of 0.84 declines, 0.85 goes on.
  const float r = DrawScriptFloat();
  if (r < 0.85f) return 0.0f;
  CAIActor* target = MemberTargetSoldier(owner_);
  if (target == nullptr || !IsTargetFullyCovered(owner_, target)) return 0.0f;
  Vector3 cover;
  if (!ProbeCover(AdvanceProbe(owner_, target->GetEyePosition(), 0, 6.0f), cover)) return 0.0f;
  destination_ = cover;
  facing_ = HorizontalDirection(owner_->GetActor()->GetPosition(), cover);
  return 1.0f;
}

void CMemberGoalRandomAdvanceToCover::Execute() {
  StartMove(destination_, facing_);
  const float r = DrawScriptFloat();
  // Between 8.0 and 12.0 seconds: a draw of 0.25 gives 9.0.
  stay_ = 8.0f + 4.0f * r;
  ScheduleUpdate(MakeNotExpression(owner_->BusyTrigger()), stay_);
  // Being flanked is joined with not being busy, so it cuts the stay short but not the walk. The
  // enemy-close trigger has no such condition and can bring a decision on the way.
  ScheduleUpdate(MakeAndExpressionRef(MakeNotExpression(owner_->BusyTrigger()), owner_->FlankedTrigger()), 0.0f);
  ScheduleUpdate(owner_->EnemyCloseTrigger(), 0.0f);
}
