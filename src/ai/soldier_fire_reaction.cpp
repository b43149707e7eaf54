// A soldier's reaction to fire from a shooter it does not see: it (or its
// fire team) drops what it does and clears the area the fire came from.
#include "ai/actions/ai_action_manager.h"
#include "ai/actions/soldier_action_requests.h"
#include "ai/actions/soldier_actions.h"
#include "ai/actions/team_action_requests.h"
#include "ai/actions/team_actions.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "core/debug/log.h"

namespace {

// Seconds a soldier waits before it reacts again.
constexpr float kReactionInterval = 0.2f;

}  // namespace

void CAISoldier::ReactToFire(uint32_t word, const Vector3& point, const Matrix44& area) {
  (void)word;
  if (reaction_timer < kReactionInterval) return;
  if (FindBuddyTeamMoveAction() != nullptr) return;
  const Vector3 reaction{point.x + 5.0f, point.y, point.z + 0.25f};
  CAITeam* team = GetTeam();
  if (team == nullptr) {
    reaction_timer = 0.0f;
    FinishActions(false, nullptr, false, 0, 1);
    CAISoldierClearAreaActionRequest request(this, reaction, area, nullptr);
    const CAIActionHandle handle = CAISoldierClearAreaAction::Queue(request);
    // Already outside: nothing to walk, and nothing to give way to.
    const CAIAction* action = CAIActionManager::Get().Find(handle);
    if (action != nullptr && !action->IsFinished()) AddAction(handle, kChannelKindCode, nullptr, false);
    LOG_DEBUG("ai", "soldier %08X reacts to fire: clears the area of half extents (%.2f, %.2f, %.2f) alone",
              name_hash, reaction.x, reaction.y, reaction.z);
    return;
  }
  if ((team->team_flags & kTeamNoFireReaction) != 0) return;
  team->ForEachMemberSoldier([](CAIActor* member) { static_cast<CAISoldier*>(member)->reaction_timer = 0.0f; });
  team->FinishActions(false, nullptr, false, 0, 1);
  CAITeamClearAreaActionRequest request(team);
  request.area = area;
  request.point = reaction;
  const CAIActionHandle handle = CAITeamClearAreaAction::Queue(request);
  team->AddAction(handle, kChannelKindCode, nullptr, false);
  LOG_DEBUG("ai", "team %08X reacts to fire on soldier %08X: clears the area of half extents (%.2f, %.2f, %.2f)",
            team->name_hash, name_hash, reaction.x, reaction.y, reaction.z);
}
