/*
 * Decides whether a group soldier can fight from where he stands, and gives him a cover or fire
 * action to do it with. Evaluation tests for a line of fire from his eye to his primary target;
 * execution queues the action, keeps its handle in action_ and arms the triggers for the next
 * decision. That handle is the state carried between decisions: while it still finds a live
 * action, no second one is queued. The sniper needs two executions, one to queue a fire that holds
 * and a later one to release it.
 */
#include "script/npc/member_goals_engage.h"

#include "ai/actions/ai_action_manager.h"
#include "ai/actions/soldier_actions.h"
#include "ai/actions/soldier_use_cover_action.h"
#include "ai/ai_actor.h"
#include "ai/ai_soldier.h"
#include "ai/leader_record.h"
#include "characters/soldier.h"
#include "core/debug/log.h"
#include "script/logical_expressions.h"
#include "script/npc/member_soldier.h"
#include "script/npc/script_fire_requests.h"
#include "world/weapon.h"
#include "world/weapon_record.h"

CAIActor* MemberTargetActor(CMemberSoldier* owner) {
  CAIActor* own = owner->GetActor();
  if (own == nullptr) return nullptr;
  CAIThreatEntry* entry = own->threat_list.GetPrimaryTargetAny();
  return entry != nullptr ? entry->TargetActor() : nullptr;
}

bool CanHitTargetFromEye(CMemberSoldier* owner, const CAIActor* target) {
  const CAIActor* own = owner->GetActor();
  if (own == nullptr || target == nullptr) return false;
  return owner->CanFireFrom(own->GetEyePosition(), target->GetEyePosition());
}

CAISoldierUseCoverActionRequest MakeEngageUseCoverRequest(CAIActor* soldier, bool finish_when_empty, bool hold_fire) {
  CAISoldierUseCoverActionRequest request(soldier, nullptr, 0, 0, 0, 1, 0, 0, finish_when_empty ? 1u : 0u, -1);
  if (hold_fire) request.options |= kHoldFireOption;
  return request;
}

CAISoldierFireActionRequest MakeSnipeFireRequest(CAIActor* soldier, const Vector3& from, const Vector3& eye) {
  CAISoldierFireActionRequest request = MakeScriptFireRequest(soldier, kScriptFireAtPoint, from, eye);
  // Assigned rather than OR-ed, so whatever options MakeScriptFireRequest chose are dropped and
  // the set is exactly kSnipeFireOptions.
  request.options = kSnipeFireOptions;
  return request;
}

namespace {

const CWeaponRecord* CurrentWeaponRecord(const CAIActor* soldier) {
  const CWeapon* weapon = soldier != nullptr ? soldier->GetCurrentWeapon() : nullptr;
  return weapon != nullptr ? weapon->record : nullptr;
}

}  // namespace

float SnipeWait(const CAIActor* soldier) {
  const CWeaponRecord* record = CurrentWeaponRecord(soldier);
  return record != nullptr ? record->cycleTime : kSnipeDefaultWait;
}

bool EngageFinishWhenEmpty(const CAIActor* soldier) {
  const CWeaponRecord* record = CurrentWeaponRecord(soldier);
  return record != nullptr && (record->lightMgFlag & 1u) != 0;
}

// --- Engage and hold fire ---

float CMemberGoalUseCoverLeaf::Evaluate(uint8_t*) {
  return CanHitTargetFromEye(owner_, MemberTargetActor(owner_)) ? 1.0f : 0.0f;
}

void CMemberGoalUseCoverLeaf::Execute() {
  CAIActor* soldier = owner_->Soldier();
  const CSoldier* character = soldier != nullptr ? static_cast<CAISoldier*>(soldier)->SoldierCharacter() : nullptr;
  const bool out_of_ammo = character != nullptr && character->IsOutOfAmmo();
  if (soldier != nullptr && !ActionExists() && !out_of_ammo) {
    StopSoldier();
    const bool hold = HoldsFire();
    // Finish-when-empty is asked for only when he may fire; a soldier holding his fire goes
    // without it even with a light machine gun.
    CAISoldierUseCoverActionRequest request = MakeEngageUseCoverRequest(soldier, !hold && EngageFinishWhenEmpty(soldier), hold);
    action_ = CAISoldierUseCoverAction::Queue(request);
    GiveAction(action_);
    LOG_DEBUG(logcat::kScript, "member soldier %08X holds cover (options 0x%02X)%s", owner_->NameHash(),
              request.options, action_.IsNone() ? ": no room for the action" : "");
    ScheduleUpdate(MakeNotExpression(owner_->BusyTrigger()), 0.0f);
  }
  // Armed whether or not an action was queued, so a soldier out of ammunition, or one whose
  // earlier action lives on, still decides again within 8.0 s.
  ScheduleDecisionTimer(8.0f);
  ScheduleUpdate(MakeNotExpression(owner_->ThreatTrigger()), 0.0f);
  ScheduleUpdate(owner_->FlankedTrigger(), owner_->FlankedDelay());
  if ((owner_->Conditions() & CMemberSoldier::kConditionGrenade) != 0)
    ScheduleUpdate(owner_->GrenadeDetectTrigger(), 0.0f);
  ScheduleUpdate(owner_->EnemyCloseTrigger(), 0.0f);
}

// --- Snipe ---

float CMemberGoalSnipe::Evaluate(uint8_t*) {
  CAIActor* target = MemberTargetActor(owner_);
  // Strength and the leader record's flag count only for starting a fire. Once one is running, a
  // strength that drops from 1.0 to 0.8 does not matter; losing the target or the line to it still
  // gives 0.
  if (!ActionExists()) {
    if (target == nullptr) return 0.0f;
    const CAIActor* own = owner_->GetActor();
    if (own == nullptr || own->GetLeaderRecord().strength != 1.0f || AILeaderRecordFlag1(own->record)) return 0.0f;
  }
  return CanHitTargetFromEye(owner_, target) ? 1.0f : 0.0f;
}

void CMemberGoalSnipe::Execute() {
  // A later call finds the fire queued earlier and clears its hold-fire bit in place, so no second
  // action is queued. The type is checked before the cast.
  if (CAIAction* running = CAIActionManager::Get().Find(action_)) {
    if (running->AsSoldierFire() != nullptr)
      static_cast<CAISoldierFireAction*>(running)->GetRequest().options &= ~CAISoldierFireActionRequest::kHoldFire;
    ScheduleUpdate(MakeNotExpression(owner_->BusyTrigger()), 0.5f);
    return;
  }
  StopSoldier();
  CAIActor* soldier = owner_->Soldier();
  const CAIActor* target = MemberTargetActor(owner_);
  if (soldier != nullptr && target != nullptr) {
    CAISoldierFireActionRequest request = MakeSnipeFireRequest(soldier, soldier->GetPosition(), target->GetEyePosition());
    action_ = CAISoldierFireAction::Queue(request);
    GiveAction(action_);
    LOG_DEBUG(logcat::kScript, "member soldier %08X snipes (options 0x%08X)%s, looks again in %.2f s",
              owner_->NameHash(), request.options, action_.IsNone() ? ": no room for the fire action" : "",
              static_cast<double>(SnipeWait(soldier)));
  }
  // Outside the guard, so a decision follows even when nothing was queued. A cycle time of 1.2
  // gives 1.2 s; a null soldier gives 2.5 s.
  ScheduleDecisionTimer(SnipeWait(soldier));
}
