// What the faction manager's status pass asks of the spawn groups. A spawn
// group is an encounter: it spawns into its script group, is ready when the
// encounter may spawn now, and may use its own nodes that are available and
// take one of the members it could bring in.
#include "world/core.h"
#include "world/spawn_encounter.h"
#include "world/spawn_node.h"
#include "world/world_services.h"

uint32_t CSpawnManager::ScriptGroupOf(const CSpawnEncounter& group) const { return group.group; }

bool CSpawnManager::IsEntryReady(const CSpawnEncounter& group) const { return group.IsReady(); }

int CSpawnManager::GetUsableSpawnNodes(const CSpawnEncounter& group, std::vector<CSpawnNode*>* nodes) const {
  const std::vector<CCore*> candidates = group.CollectCandidates();
  int usable = 0;
  for (uint32_t name : group.nodes) {
    CSpawnNode* node = FindSpawnNode(name);
    if (node == nullptr || node->state != 0) continue;
    bool takes_one = false;
    for (const CCore* core : candidates)
      if (node->AcceptsFaction(core)) {
        takes_one = true;
        break;
      }
    if (!takes_one) continue;
    if (nodes != nullptr) nodes->push_back(node);
    ++usable;
  }
  return usable;
}
