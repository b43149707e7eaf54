/*
 * Brings a soldier back into his order's area, and puts him on a mounted weapon that he may use.
 * The return reads the order afresh, tries several ways to cover in turn and lets their outcome
 * set the wait before the next decision. The weapon goal works in two phases told apart by the
 * soldier's pose: one decision sends him to the weapon, a later one finds him on it and starts the
 * action he fights with. Both end by scheduling the triggers that bring the next decision.
 */
#include "script/npc/member_goals_area.h"

#include "ai/actions/soldier_actions.h"
#include "ai/actions/soldier_equip_stationary_action.h"
#include "ai/actions/soldier_use_cover_action.h"
#include "ai/ai_actor.h"
#include "ai/ai_soldier.h"
#include "core/debug/log.h"
#include "core/text/crc_string.h"
#include "render/scene_node.h"
#include "script/logical_expressions.h"
#include "script/npc/member_goals_engage.h"
#include "script/npc/member_soldier.h"
#include "script/script_manager.h"
#include "world/mounted_weapon.h"
#include "world/prop.h"
#include "world/world_services.h"

namespace {

constexpr uint32_t kGunnerPositionNode = CrcStringConst("gunner_position");

bool MansWeapon(const CMemberSoldier* owner) {
  const CAIActor* soldier = owner->Soldier();
  // Read from the soldier's pose and not from a field of the goal, so a tree built anew while he
  // is on the weapon still finds him there.
  return soldier != nullptr &&
         static_cast<const CAISoldier*>(soldier)->CharacterPose() == CAISoldierEquipStationaryAction::kOnWeaponPose;
}

}  // namespace

// The point cover is sought against, in order of preference: the order's hostile locator, the
// soldier's own eye, and his bare position when he has no actor. There is a point in each case, so
// callers need no check.
Vector3 AreaThreatPoint(CMemberSoldier* owner) {
  COrderParams order;
  owner->GetOrder(order);
  if (const CNamedPoint* locator = CScriptManager::Get().FindNamedRecord(order.hostileLocator))
    return locator->position;
  const CAIActor* actor = owner->GetActor();
  return actor != nullptr ? actor->GetEyePosition() : owner->GetPosition();
}

// --- Return to the area ---

float CMemberGoalReturnToArea::Evaluate(uint8_t* conditions) {
  // Without conditions he is treated as being outside the area.
  if (conditions != nullptr && (*conditions & CMemberSoldier::kConditionInArea) != 0) return 0.0f;
  COrderParams order;
  owner_->GetOrder(order);
  // A sprint order brings him back even in a fight. With another move type, one target, his own or
  // the group's, is enough to answer 0.0 and leave him to the goals after this one.
  if (order.moveType == order_move::kSprint) return 1.0f;
  CAIActor* own = owner_->GetActor();
  const bool own_target = own != nullptr && own->threat_list.GetPrimaryTargetAny() != nullptr;
  return !own_target && owner_->GetGroupTarget() == nullptr ? 1.0f : 0.0f;
}

void CMemberGoalReturnToArea::Execute() {
  StopSoldier();
  wait_ = 2.5f;
  const Vector3 threat = AreaThreatPoint(owner_);
  COrderParams order;
  owner_->GetOrder(order);
  if (order.moveType == order_move::kSprint) {
    // The search round the anchor is tried only when the first request fails, and the longer wait
    // is set only when both do.
    if (!owner_->TakeCover(threat, 0, false, true, false) &&
        !owner_->TakeCoverAround(owner_->GetAnchorPosition(false), threat, 20.0f))
      wait_ = 5.0f;
  } else {
    MemberCoverRequest request;
    request.area.MakeBox(order.areaTransform, order.areaHalfExtents.x, order.areaHalfExtents.y,
                         order.areaHalfExtents.z);
    request.hasNearPoint = true;
    // Row 3 of the transform holds its translation, so the search starts from the box's own origin
    // and not from the soldier, who is outside.
    request.nearPoint = Vector3{order.areaTransform.At(3, 0), order.areaTransform.At(3, 1),
                                order.areaTransform.At(3, 2)};
    request.arriveStanding = true;
    request.hasThreatPoint = true;
    request.threatPoint = threat;
    Vector3 cover;
    bool moved = true;
    // chooseOnly stays false in this request, yet it cannot move him: ProbeCover discards the
    // action without giving it to him.
    if (ProbeCover(request, cover)) {
      StopSoldier();
      // Tried from left to right until one succeeds, so a later way is asked for only after the
      // earlier ones failed.
      moved = owner_->SearchToward(cover) || owner_->TakeCover(threat, 0, true, true, false) ||
              owner_->TakeCover(threat, 0, false, true, false);
    }
    if (moved) {
      ScheduleUpdate(owner_->FlankedTrigger(), 0.0f);
    } else {
      // No way back found: he still decides again, later.
      wait_ = 5.0f;
    }
  }
  ScheduleUpdate(owner_->EnemyCloseTrigger(), 1.0f);
  // Reached from both branches, so a soldier who found no way still gets another decision, after
  // 5.0 seconds instead of 2.5.
  ScheduleUpdate(MakeNotExpression(owner_->BusyTrigger()), wait_);
}

// --- Emplaced weapons ---

CProp* FindUsableEmplacedWeapon(CMemberSoldier* owner, Vector3& gunner_position) {
  CProp* found = nullptr;
  CWorldRegistry::Get().ForEachProp([&](CProp* prop) {
    // The walk over the props goes on after a hit. The test of found makes the remaining ones
    // return at once, so the first usable weapon is kept.
    if (found != nullptr || prop == nullptr || prop->GetMountedWeapon() == nullptr || prop->IsHidden()) return;
    VornObject* node = prop->FindInSubtree(kGunnerPositionNode);
    // The prop's own node is preferred, the weapon's is the fallback, and a prop with neither is
    // passed over.
    if (node == nullptr) node = prop->GetMountedWeapon()->gunnerPositionNode;
    if (node == nullptr) return;
    const Matrix44& world = node->ComputeWorldMatrix();
    const Vector3 at{world.At(3, 0), world.At(3, 1), world.At(3, 2)};
    // The tests apply to the gunner's place, not to the prop's position. gunner_position is
    // written only after all four pass, so it means nothing when the function answers null.
    if (!owner->IsPointInOrderArea(at) || !owner->IsDestinationFree(at) || !owner->IsPointCovered(at) ||
        !owner->IsMoveWithinGuts(at))
      return;
    found = prop;
    gunner_position = at;
  });
  return found;
}

float CMemberGoalUseEmplacedWeapon::Evaluate(uint8_t*) {
  // No search is made while he is on a weapon, so the stored position and name stay as the last
  // search left them.
  if (MansWeapon(owner_)) return 1.0f;
  Vector3 at;
  const CProp* weapon = FindUsableEmplacedWeapon(owner_, at);
  if (weapon == nullptr) return 0.0f;
  gunner_position_ = at;
  // The name is kept and not the pointer, so Execute does not depend on the prop still being
  // there.
  weapon_name_ = weapon->NameHash();
  return 1.0f;
}

void CMemberGoalUseEmplacedWeapon::Execute() {
  CAIActor* soldier = owner_->Soldier();
  if (!MansWeapon(owner_)) {
    StopSoldier();
    CAISoldierEquipStationaryActionRequest request(owner_->GetActor(), weapon_name_, true);
    const bool given = GiveAction(CAISoldierEquipStationaryAction::Queue(request));
    LOG_DEBUG(logcat::kScript, "member soldier %08X takes the mounted weapon %08X%s", owner_->NameHash(),
              weapon_name_, given ? "" : ": the action was refused");
    if (owner_->GetGroupAI() != nullptr) RecordGoalDestination(owner_->GetUnit(), gunner_position_);
    // Once he is free again, the next decision reads his pose: on the weapon he goes to the branch
    // below, otherwise a weapon is searched for again.
    ScheduleUpdate(MakeNotExpression(owner_->BusyTrigger()), 0.0f);
  } else {
    // A new action is queued only when the kept one is gone; without this test each decision would
    // cancel his fire and start it over.
    if (!ActionExists() && soldier != nullptr) {
      StopSoldier();
      CAISoldierUseCoverActionRequest request = MakeEngageUseCoverRequest(soldier, false, false);
      action_ = CAISoldierUseCoverAction::Queue(request);
      const bool given = GiveAction(action_);
      LOG_DEBUG(logcat::kScript, "member soldier %08X mans the mounted weapon %08X and fights from it%s",
                owner_->NameHash(), weapon_name_, given ? "" : ": the action was refused");
    }
    // The wait runs on a clock and not on his being free, because the action he fights with is
    // kept across decisions.
    ScheduleDecisionTimer(10.0f);
    ScheduleUpdate(owner_->FlankedTrigger(), owner_->FlankedDelay());
  }
  ScheduleUpdate(owner_->EnemyCloseTrigger(), 0.0f);
  // Checked in both phases, on the way to the weapon and on it.
  if ((owner_->Conditions() & CMemberSoldier::kConditionGrenade) != 0)
    ScheduleUpdate(owner_->GrenadeDetectTrigger(), 0.0f);
}
