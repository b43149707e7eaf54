// What the faction manager's status pass asks of the spawn groups. Until the
// spawning code exists a spawn group spawns into the script group of its
// own name, its entry is always ready, and every spawn node that is not
// destroyed is usable.
#include "core/debug/stand_in.h"
#include "world/core.h"
#include "world/world_services.h"

uint32_t CSpawnManager::ScriptGroupOf(const CSpawnGroup& group) const { return group.name_hash; }

bool CSpawnManager::IsEntryReady(const CSpawnGroup&) const {
  NoteStandIn("CSpawnManager::IsEntryReady");
  return true;
}

int CSpawnManager::GetUsableSpawnNodes(const CSpawnGroup&, std::vector<CSpawnNode*>* nodes) const {
  NoteStandIn("CSpawnManager::GetUsableSpawnNodes");
  int usable = 0;
  for (CSpawnNode* node : spawn_nodes) {
    if (node == nullptr || node->state == CSpawnNode::kDestroyed) continue;
    if (nodes != nullptr) nodes->push_back(node);
    ++usable;
  }
  return usable;
}
