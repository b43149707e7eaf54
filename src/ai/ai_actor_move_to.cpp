// The actor's move to a point, as the unit scripts ask for it.
#include "ai/actions/soldier_actions.h"
#include "ai/ai_actor.h"
#include "core/debug/log.h"
#include "core/debug/stand_in.h"

void CAIActor::MoveTo(int32_t move_kind, const Vector3& point, int32_t word) {
  // The full move (the kinds of every actor and what the second word
  // selects) comes with the actor's orders; meanwhile a soldier walks a path
  // action there in the locomotion of the first word, facing along its way.
  NoteStandIn("CAIActor::MoveTo");
  CAIActor* soldier = AsSoldier();
  if (soldier == nullptr) return;
  const Vector3 from = soldier->GetPosition();
  Vector3 facing{point.x - from.x, 0.0f, point.z - from.z};
  CAISoldierPathActionRequest request(soldier, point, facing, move_kind, -1, 0, nullptr, nullptr, 0, 0, 0, 0, 0, 0,
                                      nullptr, 0.0f);
  const CAIActionHandle handle = CAISoldierPathAction::Queue(request);
  if (handle.IsNone()) {
    LOG_WARN("ai", "no room in the action table for a move to (%.1f, %.1f, %.1f)", static_cast<double>(point.x),
             static_cast<double>(point.y), static_cast<double>(point.z));
    return;
  }
  LOG_DEBUG("ai", "move to (%.1f, %.1f, %.1f): locomotion %d, word %d", static_cast<double>(point.x),
            static_cast<double>(point.y), static_cast<double>(point.z), move_kind, word);
  soldier->AddAction(handle, kChannelKindCode, nullptr, false);
}
