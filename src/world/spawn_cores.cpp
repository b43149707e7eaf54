// The spawn manager's cores: built from the level's unit records while the
// level object file is read, found by name, given their units at the fresh
// start and deleted by the level teardown.
#include "ai/ai_manager.h"
#include "ai/core_registry.h"
#include "app/level/package_format.h"
#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "core/serial/bit_stream.h"
#include "script/script_utilities.h"
#include "world/core.h"
#include "world/world_services.h"

namespace {

template <class Core>
CCore* BuildCore(CSpawnManager& spawns, const char* tag, const uint8_t* record, uint32_t length) {
  const uint32_t name = record != nullptr && length >= core_record::kName + 4 ? LoadLE32(record + core_record::kName) : 0;
  if (CCoreRegistry::IsFull()) {
    LOG_ERROR("world", "'%s' record %08X refused: the level already has %d cores", tag, name, CCoreRegistry::kCapacity);
    ++spawns.refused_records;
    return nullptr;
  }
  auto* core = new Core;
  if (!core->FillFromRecord(record, length)) {
    delete core;
    ++spawns.refused_records;
    return nullptr;
  }
  spawns.level_cores.push_back(core);
  spawns.AddCore(core);
  return core;
}

}  // namespace

CCore* CSpawnManager::AddSoldierCore(const uint8_t* record, uint32_t length) {
  TraceCall("CSpawnManager::AddSoldierCore");
  return BuildCore<CSoldierCore>(*this, "SLDR", record, length);
}
CCore* CSpawnManager::AddCivilianCore(const uint8_t* record, uint32_t length) {
  TraceCall("CSpawnManager::AddCivilianCore");
  return BuildCore<CCivilianCore>(*this, "CIVL", record, length);
}
CCore* CSpawnManager::AddVehicleCore(const uint8_t* record, uint32_t length) {
  TraceCall("CSpawnManager::AddVehicleCore");
  return BuildCore<CVehicleCore>(*this, "VHCL", record, length);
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
  // A special unit name stands for a unit of the player's side.
  if (CCore* special = ScriptCollectSpecialUnits(entity_id)) return special;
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

void CSpawnManager::StartLevel() {
  TraceCall("CSpawnManager::StartLevel");
  started = 1;
  uint32_t kinds[4] = {0, 0, 0, 0};
  for (CCore* core : level_cores) {
    ++kinds[core->control_kind <= 3 ? core->control_kind : 0];
    if (core->placed_at_start == 0 || core->spawn_state != kCoreIdle) continue;
    if (core->CreateUnit() == nullptr) {
      LOG_WARN("world", "core %08X (%s): its unit could not be made", core->entity_id, core->KindName());
      continue;
    }
    core->spawn_state = kCoreInWorld;
    ++core->spawn_count;
    ++units_created;
  }
  LOG_INFO("world", "cores: %u civilians, %u soldiers, %u vehicles (%u records refused); %u units created at the start",
           kinds[1], kinds[2], kinds[3], refused_records, units_created);
}

void CSpawnManager::ResetForLevel() {
  TraceCall("CSpawnManager::ResetForLevel");
  for (CCore* core : level_cores) {
    RemoveCore(core);
    delete core;
  }
  level_cores.clear();
  // What is left in the table belongs to no level any more.
  CCoreRegistry::Reset();
  cores.clear();
  spawn_groups.clear();
  spawn_nodes.clear();
  waiting = 0;
  active = 0;
  units_created = 0;
  refused_records = 0;
  paths.clear();
  nodes.clear();
  rubble_anchors.clear();
  started = 0;
}

void CSpawnManager::Serialize(CBitStream& stream, int pass) {
  TraceCall("CSpawnManager::Serialize");
  // The level's cores, in record order: a level loads the same records, so
  // the count read must be the level's own.
  if ((pass & 1) == 0) {
    stream.WriteBits(static_cast<uint32_t>(level_cores.size()), 16);
    for (CCore* core : level_cores) core->Serialize(stream, pass);
    return;
  }
  const uint32_t count = stream.ReadBits(16);
  if (count != level_cores.size()) {
    LOG_ERROR("world", "saved cores refused: %u saved, the level has %zu", count, level_cores.size());
    NoteAILoadFault("the saved cores do not match the level's");
    return;
  }
  for (CCore* core : level_cores) core->Serialize(stream, pass);
}
