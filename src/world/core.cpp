#include "world/core.h"

#include "ai/ai_actor.h"
#include "core/debug/log.h"
#include "core/debug/stand_in.h"
#include "world/world_services.h"

CAIActor* CCore::GetAISoldier() const { return ai_actor != nullptr ? ai_actor->AsSoldier() : nullptr; }

CAIActor* CCore::GetAIVehicle() const { return ai_actor != nullptr ? ai_actor->AsVehicle() : nullptr; }

CGameObject* CCore::GetVehicle() const {
  CAIActor* vehicle = GetAIVehicle();
  return vehicle != nullptr ? vehicle->GetUnit() : nullptr;
}

void CSpawnGroup::RespawnCoreAt(CCore* core, CSpawnNode* node, uint32_t word) {
  // Respawning comes with the spawn groups' entries; the group counts the
  // requests meanwhile.
  NoteStandIn("CSpawnGroup::RespawnCoreAt");
  ++respawns;
  LOG_INFO("world", "spawn group %08X: respawn of core %u at node %08X (word %u)", name_hash,
           core != nullptr ? core->entity_id : 0, node != nullptr ? node->name_hash : 0, word);
}

void CSpawnManager::AddCore(CCore* core) {
  if (core != nullptr) cores.push_back(core);
}

void CSpawnManager::RemoveCore(const CCore* core) {
  for (auto it = cores.begin(); it != cores.end(); ++it) {
    if (*it == core) {
      cores.erase(it);
      return;
    }
  }
}

CCore* CSpawnManager::FindCore(uint32_t entity_id) const {
  if (entity_id == 0) return nullptr;
  for (CCore* core : cores)
    if (core->entity_id == entity_id) return core;
  return nullptr;
}

CSpawnGroup* CSpawnManager::FindGroup(uint32_t name_hash) const {
  for (CSpawnGroup* group : spawn_groups)
    if (group->name_hash == name_hash) return group;
  return nullptr;
}

CSpawnNode* CSpawnManager::FindSpawnNode(uint32_t name_hash) const {
  for (CSpawnNode* node : spawn_nodes)
    if (node->name_hash == name_hash) return node;
  return nullptr;
}
