// The spawn manager's cores: built from the level's unit records while the
// level object file is read, found by name, given their units at the fresh
// start and deleted by the level teardown.
#include "ai/ai_manager.h"
#include "ai/core_registry.h"
#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "core/serial/bit_stream.h"
#include "foundation/level/package_format.h"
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

