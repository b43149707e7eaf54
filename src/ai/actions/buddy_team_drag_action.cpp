// The buddy-team drag action's part in the dragger's clips: the grab and
// the release that his clips' events call. The choice of dragger and
// casualty, the approach and the way back are not built yet: until then the
// clip's soldier is the dragger and no casualty is attached.
#include "ai/actions/team_actions.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "core/debug/log.h"
#include "core/debug/stand_in.h"
#include "world/game_object.h"

void CAIBuddyTeamDragAction::AttachWounded(CGameObject* dragger_unit) {
  NoteStandIn("CAIBuddyTeamDragAction::AttachWounded");
  if (dragger == nullptr) dragger = dragger_unit;
  drag_flags |= kDragAttached;
  LOG_DEBUG("ai", "drag: the dragger takes hold of the wounded");
}

void CAIBuddyTeamDragAction::DetachWounded() {
  NoteStandIn("CAIBuddyTeamDragAction::DetachWounded");
  drag_flags &= ~kDragAttached;
  LOG_DEBUG("ai", "drag: the dragger lets go of the wounded");
}

bool CAIBuddyTeamDragAction::Finish(int interrupted) {
  if (IsWoundedAttached()) DetachWounded();
  return CAIAction::Finish(interrupted);
}

CAIBuddyTeamDragAction* FindSoldierDragAction(const CAIActor* soldier) {
  CAIActor* team = soldier != nullptr ? soldier->GetTeamActor() : nullptr;
  if (team == nullptr) return nullptr;
  if (CAIAction* own = team->FindBuddyTeamDragAction()) return static_cast<CAIBuddyTeamDragAction*>(own);
  auto* as_team = dynamic_cast<CAITeam*>(team);
  CAITeam* fire_team = as_team != nullptr ? as_team->GetFireTeam() : nullptr;
  if (fire_team == nullptr || fire_team == team) return nullptr;
  return static_cast<CAIBuddyTeamDragAction*>(fire_team->FindBuddyTeamDragAction());
}
