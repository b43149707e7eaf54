#include "script/npc/game_mode_registry.h"

#include "core/debug/log.h"
#include "core/debug/stand_in.h"
#include "core/serial/bit_stream.h"

void CGameModeRegistry::Update(float) {
  // No module or object kind exists yet, so both lists stay empty.
  NoteStandIn("CGameModeRegistry::Update");
}

bool CGameModeRegistry::Serialize(CBitStream& stream, int pass) {
  switch (pass) {
    case 2:
      stream.WriteBits(modules_, 32);
      stream.WriteBits(0, 32);  // objects made after loading
      stream.WriteBits(objects_, 32);
      return true;
    case 3: {
      const uint32_t modules = stream.ReadBits(32);
      const uint32_t recreated = stream.ReadBits(32);
      stream.ReadBits(32);  // the object count, not used
      if (modules != 0 || recreated != 0) {
        NoteStandIn("CGameModeRegistry::CreateObject");
        LOG_ERROR("script", "game-mode registry: %u modules and %u objects cannot be made again", modules,
                  recreated);
        return false;
      }
      return true;
    }
    case 4:
      stream.WriteBits(objects_, 32);
      return true;
    case 5:
      stream.ReadBits(32);
      return true;
    default:
      return true;
  }
}

void CGameModeRegistry::Reset() {
  modules_ = 0;
  objects_ = 0;
  loading = 1;
  capture_zones_.clear();
}

void CCaptureZone::Configure(uint32_t node_name, uint32_t area_name, uint32_t group_name, uint32_t captured) {
  node = node_name;
  area = area_name;
  group = group_name;
  captured_trigger = captured;
}

CCaptureZone* CGameModeRegistry::AddCaptureZone(uint32_t name_hash) {
  capture_zones_.push_back(CCaptureZone{});
  capture_zones_.back().name = name_hash;
  LOG_INFO("script", "capture zone 0x%08X added (%zu zones)", name_hash, capture_zones_.size());
  return &capture_zones_.back();
}

CCaptureZone* CGameModeRegistry::FindCaptureZone(uint32_t name_hash) {
  for (CCaptureZone& zone : capture_zones_)
    if (zone.name == name_hash) return &zone;
  return nullptr;
}

const void* CGameModeRegistry::FindObjectById(int32_t) const {
  NoteStandIn("CGameModeRegistry::FindObjectById");
  return nullptr;
}

const void* CGameModeRegistry::FindObjectByHash(uint32_t name_hash) const {
  for (const CCaptureZone& zone : capture_zones_)
    if (zone.name == name_hash) return &zone;
  NoteStandIn("CGameModeRegistry::FindObjectByHash");
  return nullptr;
}
