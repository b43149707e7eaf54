#include "ai/actions/soldier_move_action.h"

#include "ai/actions/soldier_actions.h"
#include "ai/actions/ai_action_manager.h"
#include "ai/ai_soldier.h"
#include "characters/animation/anim_command.h"
#include "characters/human.h"
#include "world/game_object.h"

namespace {

constexpr int32_t kCarryMovement = 23;
constexpr int32_t kCarryRestMovement = 24;
constexpr int32_t kCarryLocomotion = 4;
// The self-preservation option that keeps it going while the soldier walks.
constexpr uint32_t kSelfPreservationKeep = 0x8;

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
  if (!soldier->StartMove(request_.points, request_.locomotion, request_.arrival_pose, request_.facing,
                          request_.flag)) {
    Finish(kFinishNormal);
    return true;
  }
  soldier->soldier_flags |= CAISoldier::kSoldierMoving;
  for (int list = 0; list < CAIActor::kListCount; ++list) {
    for (const CAIActionHandle& handle : soldier->List(list)) {
      CAIAction* action = table.Find(handle);
      if (action == nullptr || action->IsFinished() || action->AsSoldierSelfPreservation() == nullptr) continue;
      const auto* keep = static_cast<const CAISoldierSelfPreservationAction*>(action);
      if ((keep->GetRequest().options & kSelfPreservationKeep) == 0) action->Finish(kFinishInterrupted);
      return true;
    }
  }
  return true;
}

bool CAISoldierMoveAction::FrontIsIdle() const {
  const CAISoldier* soldier = Soldier();
  const auto* character = soldier != nullptr ? dynamic_cast<const CHuman*>(soldier->GetUnit()) : nullptr;
  const CAnimCommand* front = character != nullptr ? character->QueueHead() : nullptr;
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
  soldier->soldier_flags &= ~CAISoldier::kSoldierMoving;
  soldier->soldier_flags |= CAISoldier::kSoldierRested;
}
