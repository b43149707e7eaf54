#include "ai/actions/cursor_target_action_request.h"

#include "ai/ai_actor.h"
#include "core/debug/log.h"
#include "core/debug/stand_in.h"
#include "input/order_cursors.h"

namespace {
constexpr int kSpecialActionPriority = 99;
}  // namespace

void QueueSpecialActionRequest(CAIActor* actor, const Vector3& point, CCursorTargetOwner* object) {
  NoteStandIn("QueueSpecialActionRequest");
  if (actor == nullptr || object == nullptr) return;
  LOG_INFO(logcat::kAI, "actor %u: special action at (%.2f, %.2f, %.2f), priority %d", actor->unique_id,
           static_cast<double>(point.x), static_cast<double>(point.y), static_cast<double>(point.z),
           kSpecialActionPriority);
  object->ActivateTarget(actor->core);
}

void PostSpecialActionVoiceEvent(CAIActor* soldier) {
  NoteStandIn("PostSpecialActionVoiceEvent");
  if (soldier != nullptr) LOG_INFO(logcat::kAI, "actor %u: special-action voice event", soldier->unique_id);
}
