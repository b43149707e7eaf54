/*
 * Builds an ambient cinematic group from a list of clip hashes and adds it to the cinematic
 * manager, turning each clip found in the level's directory into a request wrapped in a group
 * member.
 */
#include "cinematics/dialogue_groups.h"

#include "cinematics/ambient_cinematic.h"
#include "cinematics/cinematic_manager.h"
#include "cinematics/cinematic_request.h"
#include "core/debug/log.h"

bool CinematicInLevelFile(const CCinematicManager& manager, uint32_t name_hash) {
  for (const CinematicDirectoryEntry& entry : manager.Directory(false))
    if (entry.name_hash == name_hash) return true;
  return false;
}

int32_t AddDialogueGroup(CCinematicManager& manager, uint32_t id, uint32_t team, float settle, float gap,
                         const std::vector<uint32_t>& clips, const CCore* root) {
  auto* group = new CAmbientCinematicGroup();
  group->id = id;
  group->team_name_hash = team;
  group->timing[0] = settle;
  group->timing[1] = gap;
  for (uint32_t clip : clips) {
    if (!CinematicInLevelFile(manager, clip)) {
      LOG_INFO("cinematics", "dialogue %u: the level has no cinematic 0x%08X; the clip is skipped", id, clip);
      continue;
    }
    auto* request = new CCinematicRequest(root, clip, false, true, false, false, false, false, false, false, false,
                                          false, -1.0f, false, 0, false);
    auto* member = new CAmbientCinematic(request);
    group->members.PushBack(member);
    LOG_INFO("cinematics", "dialogue %u: member 0x%08X (event %u, %d actors)", id, clip, member->id,
             member->ActorRefs().Count());
  }
  const int32_t count = group->members.Count();
  // The group joins the manager only once it has a member, so an empty or wholly unknown clip list
  // leaves the manager's groups unchanged and returns 0. With three clips, one of them missing,
  // the result is 2.
  if (count == 0) {
    delete group;
    return 0;
  }
  manager.groups.PushBack(group);
  return count;
}
