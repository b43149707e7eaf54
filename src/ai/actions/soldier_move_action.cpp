#include "ai/actions/soldier_move_action.h"

#include "ai/actions/soldier_actions.h"
#include "ai/actions/ai_action_manager.h"
#include "ai/ai_soldier.h"
#include "characters/animation/anim_command.h"
#include "characters/human.h"
#include "characters/soldier.h"
#include "world/anim_prop.h"
#include "world/game_object.h"

namespace {

constexpr int32_t kCarryMovement = 23;
constexpr int32_t kCarryRestMovement = 24;
constexpr int32_t kCarryLocomotion = 4;
// The self-preservation option that keeps it going while the soldier walks.

}  // namespace

void AICarryAdjustMove(int32_t& movement_state, int32_t& locomotion) {
  if (movement_state == 0) {
    movement_state = kCarryRestMovement;
  } else if (movement_state != kCarryMovement && movement_state != kCarryRestMovement) {
    movement_state = kCarryMovement;
  }
  locomotion = kCarryLocomotion;
}

CAISoldier* CAISoldierMoveAction::Soldier() const {
  CAIActor* actor = GetOwnerSoldier();
  return actor != nullptr ? static_cast<CAISoldier*>(actor) : nullptr;
}

bool CAISoldierMoveAction::Setup() {
  const CAISoldier* soldier = Soldier();
  if (soldier != nullptr && soldier->IsCarrying() && !soldier->carry_flag) {
    AICarryAdjustMove(request_.arrival_pose, request_.locomotion);
  }
  return true;
}

bool CAISoldierMoveAction::Start() {
  CAIActionManager& table = CAIActionManager::Get();
  CAISoldier* soldier = Soldier();
  // Gated by the action it waits for: asked again next frame.
  if (CAIAction* gate = table.Find(request_.wait_for)) {
    if (!gate->IsFinished() && !gate->AcceptsMember(owner_unit)) return false;
  }
  CAIAction::Start();
  if (soldier == nullptr) {
    Finish(kFinishNormal);
    return true;
  }
  // The character restarts its locomotion (StopMoving): a walk it still had
  // goes and its pose settles before the new points are handed over.
  if (CSoldier* character = Character()) character->StopMoving();
  if (!soldier->StartMove(request_.points, request_.locomotion, request_.arrival_pose, request_.facing,
                          request_.flag)) {
    Finish(kFinishNormal);
    return true;
  }
  soldier->flag_a |= kSoldierBusy;
  for (int list = 0; list < CAIActor::kListCount; ++list) {
    for (const CAIActionHandle& handle : soldier->List(list)) {
      CAIAction* action = table.Find(handle);
      if (action == nullptr || action->IsFinished() || action->AsSoldierSelfPreservation() == nullptr) continue;
      const auto* keep = static_cast<const CAISoldierSelfPreservationAction*>(action);
      if (!keep->GetRequest().Has(CAISoldierSelfPreservationActionRequest::kKeepPlace))
        action->Finish(kFinishInterrupted);
      return true;
    }
  }
  return true;
}

CSoldier* CAISoldierMoveAction::Character() const {
  const CAISoldier* soldier = Soldier();
  CGameObject* unit = soldier != nullptr ? soldier->GetUnit() : nullptr;
  return unit != nullptr && unit->IsType(kTypeCSoldier) ? static_cast<CSoldier*>(unit) : nullptr;
}

const CAnimCommand* CAISoldierMoveAction::FrontCommand() const {
  const CAISoldier* soldier = Soldier();
  const auto* character = soldier != nullptr ? soldier->Character() : nullptr;
  return character != nullptr ? character->QueueHead() : nullptr;
}

bool CAISoldierMoveAction::FrontIsIdle() const {
  const CAnimCommand* front = FrontCommand();
  return front == nullptr || front->kind == anim_kind::kIdle;
}

bool CAISoldierMoveAction::Finish(int interrupted) {
  if (interrupted == kFinishNormal && !IsFinished() && !FrontIsIdle()) return false;
  return CAIAction::Finish(interrupted);
}

bool CAISoldierMoveAction::Update(float dt) {
  if (!CAIAction::Update(dt)) return false;
  const CAISoldier* soldier = Soldier();
  // Arrived: the character has no path point left and stands in its idle
  // clip.
  if (soldier != nullptr && !soldier->IsWalkingPath() && FrontIsIdle()) {
    Finish(kFinishNormal);
    return true;
  }
  // In a starting, stopping, walking or stepping clip: the soldier is listed
  // with the gate whose gateway he stands in; the answer is kept in the
  // flags (and so in the sync checksum).
  const CAnimCommand* front = FrontCommand();
  if (front != nullptr && IsLocomotionKind(front->kind)) {
    if (CAnimProp::RegisterUnitAtProp(owner_unit, CAnimProp::GetInstanceList())) {
      flags |= kAtProp;
    } else {
      flags &= ~kAtProp;
    }
  }
  return true;
}

void CAISoldierMoveAction::OnFinish(int interrupted) {
  CAISoldier* soldier = Soldier();
  // Without a soldier there is nobody to stop.
  if (soldier == nullptr || soldier->GetUnit() == nullptr) return;
  if (interrupted >= 1) {
    soldier->previous_movement_state = soldier->movement_state;
    soldier->movement_state = soldier->IsCarrying() ? kCarryMovement : 0;
    soldier->walking_path = false;
    soldier->TurnToDirection(soldier->GetFacing());
  }
  // The character lets go of what is left of the walk and settles its pose.
  if (CSoldier* character = Character()) character->StopMoving();
  soldier->flag_a &= ~uint32_t{kSoldierBusy};
  soldier->flag_a |= kSoldierSelfPreservationAllowed;
}
