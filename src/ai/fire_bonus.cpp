// What an actor's fire adds to its side's strength: a soldier firing a
// weapon adds 0.01; a team adds up its member soldiers, a squad its teams.
#include "ai/ai_soldier.h"
#include "ai/ai_squad.h"
#include "ai/ai_team.h"
#include "ai/actor_handle.h"

namespace {

constexpr float kFiringSoldierBonus = 0.01f;

}  // namespace

float CAISoldier::GetFireBonus() const {
  if (GetCurrentWeapon() == nullptr) return 0.0f;
  return FindFireAction() != nullptr ? kFiringSoldierBonus : 0.0f;
}

float CAITeam::GetFireBonus() const {
  float sum = 0.0f;
  const_cast<CAITeam*>(this)->ForEachMemberSoldier([&](CAIActor* member) { sum += member->GetFireBonus(); });
  return sum;
}

float CAISquad::GetFireBonus() const {
  float sum = 0.0f;
  for (uint32_t handle : team_handles)
    if (const CAITeam* team = CActorHandle::Resolve(handle)) sum += team->GetFireBonus();
  return sum;
}
