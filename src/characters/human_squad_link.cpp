// The squad link of a character: the shared store of ammunition and
// projectiles of the fire team its AI soldier belongs to, or of its buddy
// team while the fire team has split its ammunition between the two.
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "characters/human.h"

CAmmoPool* CHuman::GetSquadLink() const {
  CAISoldier* actor = ai_soldier_ != nullptr ? ai_soldier_ : dynamic_cast<CAISoldier*>(GetAIActor());
  CAITeam* team = actor != nullptr ? actor->GetTeam() : nullptr;
  if (team == nullptr) return nullptr;
  if (team->GetFireTeam() == team && (team->team_flags & kTeamBuddyAmmo) != 0) {
    if (CAITeam* buddy = actor->GetBuddyTeam(); buddy != nullptr) team = buddy;
  }
  return team->GetAmmoPool();
}
