#include <algorithm>

#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "core/debug/stand_in.h"
#include "script/npc/group_manager.h"
#include "world/core.h"

CGroupManager::Group* CGroupManager::FindFollowGroup(uint32_t group_hash) {
  // Follow groups come with the group AI's orders; no group follows another
  // until then.
  NoteStandIn("CGroupManager::FindFollowGroup");
  (void)group_hash;
  return nullptr;
}

// Until the group AI commands its groups, a group's team is the fire team
// its first member soldier belongs to, else the AI team of the group's name.
CAIActor* CGroupManager::Group::GetCommandingTeam() const {
  NoteStandIn("CGroup::GetCommandingTeam");
  for (const CCore* unit : units) {
    CAIActor* actor = unit != nullptr ? unit->GetAIActor() : nullptr;
    CAIActor* soldier = actor != nullptr ? actor->AsSoldier() : nullptr;
    CAITeam* team = soldier != nullptr ? static_cast<CAISoldier*>(soldier)->GetTeam() : nullptr;
    if (team != nullptr) return team->GetFireTeam();
  }
  return CAIManager::Get().FindTeamByName(name_hash);
}

bool CGroupManager::Group::IsAtMissionArea() const {
  // The members' group-member scripts, which know their mission areas, come
  // with the group AI; until then no member has a script.
  NoteStandIn("CGroup::IsAtMissionArea");
  return false;
}

void CGroupManager::Group::VisitMemberThreats() const { NoteStandIn("CGroup::VisitMemberThreats"); }

bool CGroupManager::Group::HasMember(uint32_t entity_id) const {
  return entity_id != 0 && std::find(members.begin(), members.end(), entity_id) != members.end();
}

const CGroupManager::Group* CGroupManager::FindGroup(uint32_t group_id) const {
  if (group_id == 0) return nullptr;
  for (const Group& group : groups)
    if (group.name_hash == group_id) return &group;
  return nullptr;
}
