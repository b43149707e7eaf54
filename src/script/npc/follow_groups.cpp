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
