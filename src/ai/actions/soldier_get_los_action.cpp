#include "ai/actions/soldier_get_los_action.h"

#include "ai/actions/action_geometry.h"
#include "ai/actions/team_get_los_action.h"
#include "ai/ai_soldier.h"
#include "core/debug/stand_in.h"

namespace {

// The team line-of-sight action the request names, or null.
CAITeamGetLOSAction* TeamActionOf(const CAIActionHandle& handle) {
  CAIAction* action = CAIActionManager::Get().Find(handle);
  return action != nullptr && action->AsTeamGetLOS() != nullptr ? static_cast<CAITeamGetLOSAction*>(action)
                                                                 : nullptr;
}

}  // namespace

bool CAISoldierGetLOSAction::Setup() {
  state = 0;
  move_action = CAIActionHandle::None();
  CAIActor* actor = GetOwnerSoldier();
  delay = actor != nullptr ? static_cast<CAISoldier*>(actor)->GetStaggerDelay() : 0.0f;
  return true;
}

bool CAISoldierGetLOSAction::Update(float dt) {
  if (!CAIAction::Update(dt)) return false;
  auto* soldier = static_cast<CAISoldier*>(GetOwnerSoldier());
  if (soldier == nullptr) return true;
  const CAISoldierGetLOSActionRequest& request = GetRequest();
  CAITeamGetLOSAction* team_action = TeamActionOf(request.handle1);
  if (!IsReported()) {
    // The spot search is not built: the soldier keeps where it stands and
    // reports it, facing the target (or the facing it was given).
    NoteStandIn("CAISoldierGetLOSAction::Update");
    const Vector3 at = soldier->GetPosition();
    Vector3 facing = AIUnit(Vector3{request.position.x - at.x, request.position.y - at.y,
                                    request.position.z - at.z});
    if ((request.options & (kFacingGiven | kKeepGivenFacing)) == (kFacingGiven | kKeepGivenFacing)) {
      facing = request.point_d;
    }
    const int stance = soldier->GetStanceClass();
    if (team_action != nullptr) {
      team_action->SetReport(soldier, at, facing, static_cast<uint32_t>(stance),
                             (request.options & kNoLineTests) == 0);
    }
    state |= kPositionChosen | kDecided;
  }
  delay -= dt;
  if (delay > 0.0f) return true;
  // The team's plan is worked out from the reports before the members go.
  if (team_action != nullptr && !team_action->IsFinished() &&
      (team_action->state & CAITeamGetLOSAction::kPlanRun) == 0) {
    return true;
  }
  Finish(kFinishNormal);
  return true;
}

void CAISoldierGetLOSAction::OnFinish(int) { state |= kDecided; }
