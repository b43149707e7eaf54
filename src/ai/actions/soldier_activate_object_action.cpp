/*
 * Sends a soldier to a point and triggers a cursor target when he gets there. Start queues a path
 * action as a child, and OnFinish does the activation once this action ends normally. The request
 * holds the target's id rather than a pointer, and FindObject looks it up afresh each time, so a
 * target that vanishes during the walk is noticed.
 */
#include "ai/actions/soldier_activate_object_action.h"

#include "ai/actions/soldier_path_action.h"
#include "ai/ai_soldier.h"
#include "core/debug/log.h"
#include "input/order_cursors.h"
#include "world/game_object.h"

CCursorTargetOwner* CAISoldierActivateObject::FindObject(int32_t id) {
  return id >= 0 ? CCommandCursor::Get().FindTargetObject(id) : nullptr;
}

bool CAISoldierActivateObject::Setup() { return FindObject(request_.script_id) != nullptr; }

bool CAISoldierActivateObject::Start() {
  const bool first = IsFirstStart();
  CAIAction::Start();
  CAIActor* actor = GetOwnerSoldier();
  // A repeated start must not queue a second walk, and without an owner there is nobody to send.
  if (!first || actor == nullptr) return true;
  auto* soldier = static_cast<CAISoldier*>(actor);
  CAISoldierPathActionRequest walk(soldier, request_.point, Vector3{0.0f, 0.0f, 1.0f}, 1, 0, 0, nullptr, nullptr, 0,
                                   0, 0, 0, 0, 0, nullptr, 0.0f);
  const CAIActionHandle handle = CAISoldierPathAction::Queue(walk);
  soldier->AddAction(handle, kChannelKindCode, this, false);
  LOG_DEBUG("ai", "activate object: unit %u walks to target %d at (%.2f, %.2f, %.2f)",
            CSerializable::GetId(owner_unit), request_.script_id, request_.point.x, request_.point.y,
            request_.point.z);
  return true;
}

void CAISoldierActivateObject::OnFinish(int interrupted) {
  if (interrupted != kFinishNormal) {
    LOG_DEBUG("ai", "activate object: unit %u stops short of target %d (result %d)", CSerializable::GetId(owner_unit),
              request_.script_id, interrupted);
    return;
  }
  CAIActor* soldier = GetOwnerSoldier();
  CCursorTargetOwner* object = FindObject(request_.script_id);
  // Both sides are checked again here because the soldier or the target may have gone since Setup.
  if (soldier == nullptr || soldier->core == nullptr || object == nullptr) return;
  LOG_INFO("ai", "activate object: unit %u activates target %d", CSerializable::GetId(owner_unit),
           request_.script_id);
  object->ActivateTarget(soldier->core);
}

bool CAISoldierActivateObject::SerializeOwn(CBitStream&, int pass) {
  // The id becomes -1, for which FindObject returns null, so a later normal finish activates
  // nothing.
  if (pass == 5 && FindObject(request_.script_id) == nullptr) request_.script_id = -1;
  return true;
}
