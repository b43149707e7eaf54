// The steps that carry a move order out: each builds the request of one
// team or buddy-team action from the filled move target, queues the action
// and hands it to the commanded actor (or to the order's result slot).
#include <cmath>

#include "ai/actions/action_records.h"
#include "ai/actions/ai_action_manager.h"
#include "ai/actions/ai_action_request.h"
#include "ai/actions/buddy_team_move_action.h"
#include "ai/actions/soldier_action_requests.h"
#include "ai/actions/soldier_take_cover_action.h"
#include "ai/actions/team_action_requests.h"
#include "ai/actions/team_actions.h"
#include "ai/actions/team_move_formation_action.h"
#include "ai/actor_handle.h"
#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_squad.h"
#include "ai/ai_team.h"
#include "core/debug/log.h"
#include "rules/rules_services.h"
#include "world/core.h"
#include "world/game_object.h"

namespace {

// Move styles of the formation moves.
constexpr uint32_t kStyleCellPoint = 1;
// A doorway move needs an AI soldier as leader of the commanded team, and its request gets flag
// 0x1 unless the target is under fire.
constexpr uint32_t kStyleDoorway = 2;
// An open-point move drops the target's cell, so its request names no wall.
constexpr uint32_t kStyleOpenPoint = 4;

// Voice events for PostOrderVoice. Each post is guarded by IsLocal, so a preview stays silent.
constexpr uint32_t kVOMovePlain = 0x49b35599u;
constexpr uint32_t kVOMoveFiring = 0x73a342ceu;
constexpr uint32_t kVODoorway = 0x0171a316u;
constexpr uint32_t kVOWindow = 0xdb2432bau;
constexpr uint32_t kVOPortalFiring = 0x3943790cu;
constexpr uint32_t kVOBounding = 0x10513848u;
constexpr uint32_t kVODrag = 0x57dd3bf0u;
constexpr uint32_t kVOCarry = 0xf27b43c1u;

bool IsLocal(const CAITarget& target) { return target.IsLocal(); }
// Picks the firing voice lines, and turns a formation move that is not local into an auto-fire
// action.
bool MovingFire(const CAITarget& target) { return (target.flags & kTargetUnderFire) != 0; }

}  // namespace

namespace {

// Hands the queued action to the order's result slot, or to the actor on
// the channel; records it for the log. False for an invalid handle only
// when `checked`.
bool HandOver(CAIManager& ai, CAITarget& target, CAIActor* actor, CAIActionHandle handle, int channel) {
  // Written for previews too, and before the action is looked up, so it can hold a handle that
  // finds nothing.
  ai.last_move_order.action = handle;
  // The look-up serves the log only: a handle without an action is still passed on. Steps that
  // must not do that check Find themselves before they call HandOver.
  const CAIAction* action = CAIActionManager::Get().Find(handle);
  // A local order (the cursor's preview) is told apart: it is not a
  // team order and no other console queues it.
  LOG_DEBUG("ai", "move %s: queued %s in slot %d (id %u)", IsLocal(target) ? "preview" : "order",
            action != nullptr && action->GetClassName() != nullptr ? action->GetClassName() : "no action",
            handle.slot, handle.id);
  // The result slot goes first: with a slot the order's giver receives the handle and nothing is
  // added to the actor here.
  if (target.handle_slot != nullptr) {
    *target.handle_slot = handle;
  } else if (actor != nullptr) {
    actor->AddAction(handle, channel, nullptr, false);
  }
  return true;
}

// The shared shape of the cell-point, doorway and open-point moves.
bool FormationMove(CAIManager& ai, CAITarget& target, uint32_t team_handle, uint32_t style, uint32_t plain_event,
                   uint32_t firing_event) {
  CAITeam* team = CActorHandle::Resolve(team_handle);
  if (team == nullptr) return false;
  if (!IsLocal(target)) {
    ai.PostOrderVoice(MovingFire(target) ? firing_event : plain_event, target.point, team_handle, nullptr, nullptr);
    // The leader's line goes with a hand signal towards the destination.
    if (CAISoldier* leader = team->GetLeaderSoldier())
      AIGiveMoveHandSignal(leader->hand_signals, target.point, team_handle);
  }
  // Has to come before the requests below, and before the buddy-team branch, since they are all
  // built from the target. The change stays in the caller's target.
  if (style == kStyleOpenPoint) target.cell = nullptr;
  // The buddy-team move resolves the handle and picks its actor again, so it takes the handle and
  // not the team.
  if (target.word_a == 1) return ai.OrderBuddyTeamMove(target, team_handle, style);
  // A negative index gives the team itself, 0 or 1 that buddy team of its fire team. An index of 2
  // gives null, as does an empty buddy team, and the order is refused.
  CAITeam* actor = CAIManager::CommandedActor(team, target.index);
  if (actor == nullptr) return false;
  if (style == kStyleDoorway && GetUnitAISoldier(actor->leader) == nullptr) return false;
  CAIActionHandle handle;
  // A preview under fire takes the other branch: it still plans a formation and opens no fire.
  if (!IsLocal(target) && MovingFire(target)) {
    CAITeamAutoFireActionRequest::Member members[CAITeamAutoFireActionRequest::kMembers];
    CAITeamAutoFireActionRequest fire(actor, target, 0, 0, 0, members, false, &target.point, false, false);
    fire.point = target.point;
    handle = CAITeamAutoFireAction::Queue(fire);
  } else {
    int32_t row[CAITeamMoveFormationActionRequest::kOptions] = {};
    // A local order only plans its formation.
    row[CAITeamMoveFormationActionRequest::kPlanOnlyOption] = IsLocal(target) ? 1 : 0;
    CAITeamMoveFormationActionRequest move(actor, target, style, row, nullptr);
    if ((target.flags & kTargetOrderFlag) != 0) move.flags |= kTargetOrderFlag;
    // The test for fire still matters here, because a preview under fire reaches this line; it
    // goes without the flag.
    if (style == kStyleDoorway && !MovingFire(target)) move.flags |= 0x1;
    handle = CAITeamMoveFormationAction::Queue(move);
  }
  return HandOver(ai, target, actor, handle, kChannelKindCode);
}

}  // namespace

// The three entry points differ only in style and plain voice event; under fire they share
// kVOMoveFiring.
bool CAIManager::MoveToCellPoint(CAITarget& target, uint32_t team_handle) {
  return FormationMove(*this, target, team_handle, kStyleCellPoint, kVOMovePlain, kVOMoveFiring);
}

bool CAIManager::MoveToDoorway(CAITarget& target, uint32_t team_handle) {
  return FormationMove(*this, target, team_handle, kStyleDoorway, kVODoorway, kVOMoveFiring);
}

bool CAIManager::MoveToOpenPoint(CAITarget& target, uint32_t team_handle) {
  return FormationMove(*this, target, team_handle, kStyleOpenPoint, kVOMovePlain, kVOMoveFiring);
}

bool CAIManager::OrderBuddyTeamMove(CAITarget& target, uint32_t team_handle, uint32_t style) {
  CAITeam* team = CActorHandle::Resolve(team_handle);
  // CommandedActor returns null for a null team, so the one check below also covers a handle that
  // resolves to nothing. From there on the team is not null either.
  CAITeam* actor = CAIManager::CommandedActor(team, target.index);
  if (actor == nullptr) return false;
  // Past a wall's corner the team first takes its places round it.
  int channel = kChannelKindCode;
  if (GetUnitAISoldier(actor->leader) != nullptr && !IsLocal(target) &&
      CAITeamPreBoundAction::CanPreBound(team, target)) {
    // The step is built for and added to the whole team, while the move that follows goes to the
    // commanded actor, which may be just one of its buddy teams.
    CAITeamPreBoundActionRequest pre_bound(team, target.index, target);
    // The result slot belongs to the move handed over at the end, so this first step carries none.
    pre_bound.goal.handle_slot = nullptr;
    const CAIActionHandle step = CAITeamPreBoundAction::Queue(pre_bound);
    // The move is handed over on the channel that took the step. If no list took it, the move
    // falls back to the usual channel.
    channel = team->AddAction(step, kChannelKindCode, nullptr, false);
    if (channel == kNoActionList) channel = kChannelKindCode;
    LOG_DEBUG("ai", "bounding move of team %08X: pre-bound step on channel %d", team->name_hash, channel);
  }
  if (!IsLocal(target)) PostOrderVoice(kVOBounding, target.point, team_handle, nullptr, nullptr);
  CAIBuddyTeamMoveActionRequest move(actor, target, style, target.word_a == 1, false, 0.0f, false);
  const CAIActionHandle handle = CAIBuddyTeamMoveAction::Queue(move);
  return HandOver(*this, target, actor, handle, channel);
}

bool CAIManager::OrderCoverWindow(CAITarget& target, uint32_t team_handle) {
  CAITeam* team = CActorHandle::Resolve(team_handle);
  CAITeam* actor = CAIManager::CommandedActor(team, target.index);
  if (actor == nullptr) return false;
  if (!IsLocal(target)) {
    PostOrderVoice(kVOWindow, target.point, team_handle, nullptr, nullptr);
    // An actor whose actions may not be interrupted refuses the order before anything is queued. A
    // preview skips this, so it never disturbs what the actor is doing.
    if (!actor->FinishActions(true, nullptr, true, 0, 1)) return false;
  }
  // Cleared before the request is built from the target, so a window order goes out without the
  // under-fire flag. The caller's target loses it too.
  target.flags &= ~uint32_t{kTargetUnderFire};
  CAIPositionRecord block;
  CAITeamCoverWindowActionRequest cover(team, target, block, false, true);
  const CAIActionHandle handle = CAITeamCoverWindowAction::Queue(cover);
  return HandOver(*this, target, actor, handle, kChannelKindCode);
}

bool CAIManager::OrderCoverPortal(CAITarget& target, uint32_t team_handle) {
  CAITeam* team = CActorHandle::Resolve(team_handle);
  if (team == nullptr) return false;
  // Going through the fire team matters for a negative index: the actor is then the whole fire
  // team, even when the handle names one of its buddy teams.
  CAITeam* actor = CAIManager::CommandedActor(team->GetFireTeam(), target.index);
  if (actor == nullptr) return false;
  CAITeamCoverPortalActionRequest cover(team, target, false);
  const CAIActionHandle handle = CAITeamCoverPortalAction::Queue(cover);
  // Without a doorway or staircase beyond the portal the order stays an
  // ordinary move.
  if (CAIActionManager::Get().Find(handle) == nullptr) return false;
  // Only now, with the action known to exist, are the current actions ended: a refused portal
  // order leaves the actor as it was. The result is not checked, unlike in the window order.
  if (!IsLocal(target)) actor->FinishActions(true, nullptr, true, 0, 1);
  HandOver(*this, target, actor, handle, kChannelKindCode);
  // Voiced last, so that a refused order gives no line.
  if (!IsLocal(target))
    PostOrderVoice(MovingFire(target) ? kVOPortalFiring : kVOMovePlain, target.point, team_handle, nullptr, nullptr);
  return true;
}

bool CAIManager::OrderCasevac(CAITarget& target, uint32_t team_handle) {
  CAITeam* team = CActorHandle::Resolve(team_handle);
  CAITeam* actor = CAIManager::CommandedActor(team, target.index);
  if (actor == nullptr) return false;
  // The drop is looked up for the team the handle names, not for the commanded buddy team; its id
  // goes into the request.
  const CCasevacDrop* drop = CCasevacManager::Get().FindDropAt(team, target.point);
  if (drop == nullptr) return false;
  if (!IsLocal(target) && !actor->FinishActions(true, nullptr, true, 0, 1)) {
    LOG_DEBUG("ai", "casualty evacuation of team %08X refused: an action may not be interrupted", team->name_hash);
    return false;
  }
  if (target.object != nullptr) return false;
  CAITeamCASEVACActionRequest request(actor, target, drop->id);
  const CAIActionHandle handle = CAITeamCASEVACAction::Queue(request);
  if (CAIActionManager::Get().Find(handle) == nullptr) return false;
  return HandOver(*this, target, actor, handle, kChannelKindCode);
}

bool CAIManager::OrderRecoverCasualty(CAITarget& target, uint32_t team_handle) {
  CAITeam* team = CActorHandle::Resolve(team_handle);
  CAITeam* actor = CAIManager::CommandedActor(team, target.index);
  if (actor == nullptr) return false;
  if (!IsLocal(target)) actor->FinishActions(true, nullptr, true, 0, 1);
  if (target.object == nullptr) return false;
  // The recovery lines are posted with the casualty as their object, so the point is left at the
  // origin.
  const Vector3 origin{0.0f, 0.0f, 0.0f};
  CAIActionHandle handle;
  if (target.word_a == 1) {
    if (!IsLocal(target)) PostOrderVoice(kVODrag, origin, team_handle, target.object, nullptr);
    CAIBuddyTeamDragActionRequest drag(team, target);
    handle = CAIBuddyTeamDragAction::Queue(drag);
  } else {
    // A level place that sends medics takes the casualty first: its medic
    // comes for him and the team stays.
    if (CCasevacManager::Get().RequestMedicForCasualty(const_cast<CCore*>(CoreOfUnit(target.object)))) {
      LOG_INFO("ai", "casualty %u of team %08X: a medic comes for him", CSerializable::GetId(target.object),
               actor->name_hash);
      // The order counts as carried out although no action was queued: the result slot and
      // last_move_order keep what they held.
      return true;
    }
    // With no casualty-evacuation drop the team carries the casualty.
    if (!IsLocal(target)) PostOrderVoice(kVOCarry, origin, team_handle, target.object, nullptr);
    CAITeamPickupActionRequest pickup(team, target, 0);
    handle = CAITeamPickupAction::Queue(pickup);
  }
  // Covers both branches: a drag or pickup that yields no action refuses the order, and nothing is
  // handed over.
  if (CAIActionManager::Get().Find(handle) == nullptr) return false;
  return HandOver(*this, target, actor, handle, kChannelKindCode);
}

bool CAIManager::OrderBuddyTeamSwap(CAITarget& target, uint32_t team_handle, uint32_t other, int32_t side) {
  CAITeam* team = CActorHandle::Resolve(team_handle);
  if (team == nullptr) return false;
  // The cast keeps the bits: a side of -1, SwapSide's value for none, arrives as 0xFFFFFFFF.
  CAIBuddyTeamSwapActionRequest swap(team, other, static_cast<uint32_t>(side), target);
  const CAIActionHandle handle = CAIBuddyTeamSwapAction::Queue(swap);
  HandOver(*this, target, team, handle, kChannelKindCode);
  if (!IsLocal(target)) PostOrderVoice(kVOMovePlain, target.point, team_handle, nullptr, nullptr);
  return true;
}

void CAIManager::OrderSoldierTakeCover(CAIActor* actor, const Vector3& point) {
  // AsSoldier gives null for an actor that is no soldier, and the cast keeps it null, so such an
  // actor is left alone.
  auto* soldier = actor != nullptr ? static_cast<CAISoldier*>(actor->AsSoldier()) : nullptr;
  if (soldier == nullptr) return;
  CAITeam* team = soldier->GetTeam();
  if (team == nullptr) return;
  soldier->FinishActions(true, nullptr, true, 0, 1);
  const Vector3 fire_point = soldier->GetFirePoint(false);
  // The threat point: the primary target's fire point; else the fire point
  // of the last soldier in the list within 9999 of the soldier's eye (no
  // hostility test); else the origin.
  Vector3 threat{0.0f, 0.0f, 0.0f};
  const CAIThreatEntry* primary = soldier->threat_list.GetPrimaryTarget();
  const CAIActor* target_actor = primary != nullptr ? primary->TargetActor() : nullptr;
  if (target_actor != nullptr) {
    // A primary target that is not a soldier has no fire point to ask for, so its position stands
    // in.
    const CAIActor* as_soldier = target_actor->AsSoldier();
    threat = as_soldier != nullptr ? static_cast<const CAISoldier*>(as_soldier)->GetFirePoint(false)
                                   : target_actor->GetPosition();
  } else {
    CList<CGameObject*> units;
    CollectSoldierUnits(units);
    const Vector3 eye = soldier->GetEyePosition();
    // Walks back from the tail, so the first soldier that passes is the last in the list, not the
    // nearest one.
    for (CListNode<CGameObject*>* node = units.Tail(); node != nullptr; node = node->prev) {
      CAISoldier* other = GetUnitAISoldier(node->value);
      if (other == nullptr || other->IsIncapacitated()) continue;
      const Vector3 at = other->GetEyePosition();
      const float dx = at.x - eye.x;
      const float dy = at.y - eye.y;
      const float dz = at.z - eye.z;
      // Measured from eye to eye, height included; a soldier at exactly 9999 is passed over.
      if (std::sqrt(dx * dx + dy * dy + dz * dz) < 9999.0f) {
        threat = other->GetFirePoint(false);
        break;
      }
    }
    units.Clear();
  }
  // Cover round the point, scored from it (mode 6), within 15.
  constexpr float kOrderRadius = 15.0f;
  CAISoldierTakeCoverActionRequest cover(soldier, CAISearchRegion::Circle(kOrderRadius), 0, &point, nullptr,
                                         CAISoldierTakeCoverActionRequest::kAnyCover, 0, 0, 1, nullptr, nullptr, 0,
                                         0, &threat, CAISoldierTakeCoverActionRequest::kModeFromPosition, 0, 0.0f,
                                         0);
  (void)fire_point;
  const CAIActionHandle handle = CAISoldierTakeCoverAction::Queue(cover);
  soldier->AddAction(handle, kChannelKindCode, nullptr, false);
  // Counts each order queued, even when the look-up below finds no action.
  ++take_cover_moves;
  auto* action = static_cast<CAISoldierTakeCoverAction*>(CAIActionManager::Get().Find(handle));
  // Without an action there is no cover point to reserve, and the soldier is not marked busy.
  if (action == nullptr) return;
  if (CAISquad* squad = team->GetSquad()) {
    // The soldier's former reservation is given up before the new one is made, both under his
    // unique id. Without a squad nothing is reserved, but he is still marked busy below.
    CAITeam::ReleasePosition(squad, soldier->unique_id);
    CAITeam::ReservePosition(squad, soldier->unique_id, action->cover_point);
  }
  soldier->flag_a |= kSoldierBusy;
  LOG_DEBUG("ai", "soldier %u takes cover near (%.2f, %.2f, %.2f)", soldier->unique_id, point.x, point.y, point.z);
}
