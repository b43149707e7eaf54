#include <algorithm>

#include "core/debug/stand_in.h"
#include "script/npc/group_manager.h"

CGroupManager::Group* CGroupManager::FindFollowGroup(uint32_t group_hash) {
  // Follow groups come with the group AI's orders; no group follows another
  // until then.
  NoteStandIn("CGroupManager::FindFollowGroup");
  (void)group_hash;
  return nullptr;
}

CAIActor* CGroupManager::Group::GetCommandingTeam() const {
  NoteStandIn("CGroup::GetCommandingTeam");
  return nullptr;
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
