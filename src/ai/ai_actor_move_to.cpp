// The actor's move to a point, as the unit scripts ask for it, and the
// handle of the move he is making.
#include "ai/actions/ai_action.h"
#include "ai/actions/ai_action_manager.h"
#include "ai/actions/soldier_actions.h"
#include "ai/ai_actor.h"
#include "core/debug/log.h"

void CAIActor::MoveTo(int32_t move_kind, const Vector3& point, int32_t word) {
  // A soldier walks a path action there in the locomotion of the first
  // word, facing along his way; the second word is passed on to the log
  // only (no move of ours reads it).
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

CAIActionHandle CAIActor::GetCurrentActionHandle() const {
  for (int list = 0; list < kListCount; ++list) {
    for (const CAIActionHandle& handle : lists_[list]) {
      CAIAction* action = CAIActionManager::Get().Find(handle);
      if (action == nullptr || action->IsFinished()) continue;
      if (action->AsSoldierPath() != nullptr || action->AsVehiclePath() != nullptr) return handle;
    }
  }
  return CAIActionHandle::None();
}
