/*
 * Sends an actor to a cursor target and has a soldier acknowledge it. QueueSpecialActionRequest
 * makes a non-soldier activate the target on the spot, while a soldier loses his current actions
 * and gets an activate-object action built from the point and the target's id.
 * PostSpecialActionVoiceEvent is a separate call that only posts the acknowledgement.
 */
#include "ai/actions/cursor_target_action_request.h"

#include "ai/actions/soldier_activate_object_action.h"
#include "ai/actor_handle.h"
#include "ai/ai_actor.h"
#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "ai/order_voice_events.h"
#include "core/debug/log.h"
#include "input/order_cursors.h"

namespace {
constexpr int kSpecialActionPriority = 99;
}  // namespace

void QueueSpecialActionRequest(CAIActor* actor, const Vector3& point, CCursorTargetOwner* object) {
  if (actor == nullptr || object == nullptr) return;
  LOG_INFO(logcat::kAI, "actor %u: special action at (%.2f, %.2f, %.2f), priority %d", actor->unique_id,
           static_cast<double>(point.x), static_cast<double>(point.y), static_cast<double>(point.z),
           kSpecialActionPriority);
  CAIActor* soldier = actor->AsSoldier();
  if (soldier == nullptr) {
    // Only a soldier walks there; any other actor activates the target
    // where it is.
    object->ActivateTarget(actor->core);
    return;
  }
  // Must come before the new action is added, or that would be cleared too. It also runs before
  // the handle is checked, so a soldier whose request yields none has already lost his earlier
  // actions.
  soldier->ClearActions(true, nullptr, true, 0, kFinishInterrupted);
  CAISoldierActivateObjectRequest request(soldier, point.x, point.y, point.z, object->TargetId());
  const CAIActionHandle handle = CAISoldierActivateObject::Queue(request);
  if (handle.IsNone()) {
    LOG_WARN(logcat::kAI, "actor %u: no activate-object action for target %d", actor->unique_id, object->TargetId());
    return;
  }
  soldier->AddAction(handle, kChannelKindCode, nullptr, false);
  LOG_DEBUG(logcat::kAI, "actor %u: queued CAISoldierActivateObject for target %d", actor->unique_id,
            object->TargetId());
}

void PostSpecialActionVoiceEvent(CAIActor* soldier) {
  // The AsSoldier test guards the cast below; a soldier without a team posts a team handle of 0.
  if (soldier == nullptr || soldier->AsSoldier() == nullptr) return;
  // The soldier acknowledges: the order-taken event, for his team, from the
  // AI manager to the voice-over manager.
  const CAITeam* team = static_cast<CAISoldier*>(soldier->AsSoldier())->GetTeam();
  CAIManager::Get().PostOrderVoice(kVOOrderTaken, soldier->GetPosition(),
                                   team != nullptr ? CActorHandle::FromActor(team) : 0u, soldier->GetUnit(), nullptr);
  LOG_INFO(logcat::kAI, "actor %u: special-action acknowledgement", soldier->unique_id);
}
