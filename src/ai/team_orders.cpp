// The team operations that the team actions ask of a fire team: splitting
// into buddy teams and merging back, and the team-fire mark of its soldiers.
#include "ai/actions/ai_action_request.h"
#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "core/debug/stand_in.h"

bool CAITeam::SplitBuddyTeams() {
  // The split moves members between the fire team and its buddy teams; it
  // comes with the move orders. Until then a fire team stays whole, which
  // its callers take as a split that could not be made.
  NoteStandIn("CAITeam::SplitBuddyTeams");
  return false;
}

void CAITeam::MergeBuddyTeams() {
  NoteStandIn("CAITeam::MergeBuddyTeams");
  CAITeam* fire_team = GetFireTeam();
  fire_team->team_flags &= ~static_cast<uint32_t>(kTeamSplit);
}

void CAITeam::SetBuddyFlag16(bool on) {
  auto mark = [on](CAIActor* member) {
    auto* soldier = static_cast<CAISoldier*>(member);
    if (on) {
      soldier->flag_b |= CAISoldier::kFlagTeamFire;
    } else {
      soldier->flag_b &= ~CAISoldier::kFlagTeamFire;
    }
  };
  ForEachMemberSoldier(mark);
  for (CAIBuddyTeam* buddy : buddy_teams) {
    if (buddy != nullptr) buddy->ForEachMemberSoldier(mark);
  }
}

bool CAIManager::ExecuteMoveOrder(uint32_t team_handle, CAITarget& target) {
  (void)team_handle;
  (void)target;
  // The move orders come with their own issue; until then no move is queued.
  NoteStandIn("CAIManager::ExecuteMoveOrder");
  return false;
}
