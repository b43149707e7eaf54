#include "script/npc/game_mode_registry.h"

#include "core/debug/log.h"
#include "core/debug/stand_in.h"
#include "core/serial/bit_stream.h"
#include "rules/score_keeper.h"
#include "script/npc/default_script.h"
#include "shell/lobby_slots.h"

void CGameModeRegistry::Update(float) {
  // No module or object kind exists yet, so both lists stay empty.
  NoteStandIn("CGameModeRegistry::Update");
}

namespace {

constexpr uint32_t kZoneValueBits = 5 * 32;

bool Refuse(const char* reason, uint32_t value) {
  LOG_ERROR("script", "game-mode registry: %s (%u)", reason, value);
  return false;
}

uint32_t RegistryBitsLeft(const CBitStream& stream) {
  return stream.GetPosition() < stream.GetSize() ? stream.GetSize() - stream.GetPosition() : 0;
}

}  // namespace

bool CGameModeRegistry::Serialize(CBitStream& stream, int pass) {
  switch (pass) {
    case 2: {
      stream.WriteBits(modules_, 32);
      uint32_t made_later = 0;
      for (const CCaptureZone& zone : capture_zones_) made_later += zone.created_while_loading == 0 ? 1 : 0;
      stream.WriteBits(made_later, 32);
      for (const CCaptureZone& zone : capture_zones_)
        if (zone.created_while_loading == 0) stream.WriteBits(CCaptureZone::kTypeId, 32);
      stream.WriteBits(ObjectCount(), 32);
      // A capture zone has no references of its own.
      return true;
    }
    case 3: {
      if (RegistryBitsLeft(stream) < 64) return Refuse("the counts are cut short", RegistryBitsLeft(stream));
      const uint32_t modules = stream.ReadBits(32);
      if (modules != 0) {
        NoteStandIn("CGameModeRegistry::AddModule");
        return Refuse("rule modules cannot be made again", modules);
      }
      const uint32_t recreated = stream.ReadBits(32);
      if (uint64_t{recreated} * 32 + 32 > RegistryBitsLeft(stream)) return Refuse("the type ids are cut short", recreated);
      for (uint32_t i = 0; i < recreated; ++i) {
        const uint32_t type = stream.ReadBits(32);
        if (type != CCaptureZone::kTypeId) {
          NoteStandIn("CGameModeRegistry::CreateObject");
          return Refuse("an object of this type cannot be made again", type);
        }
        // The name comes with the values; made again, it is saved again.
        AddCaptureZone(0)->created_while_loading = 0;
      }
      stream.ReadBits(32);  // the object count, not used
      return true;
    }
    case 4:
      stream.WriteBits(ObjectCount(), 32);
      for (const CCaptureZone& zone : capture_zones_) {
        stream.WriteBits(zone.name, 32);
        stream.WriteBits(zone.captured_trigger, 32);
        stream.WriteBits(zone.node, 32);
        stream.WriteBits(zone.group, 32);
        stream.WriteBits(zone.area, 32);
      }
      return true;
    case 5: {
      if (RegistryBitsLeft(stream) < 32) return Refuse("the object count is cut short", RegistryBitsLeft(stream));
      const uint32_t count = stream.ReadBits(32);
      if (count != ObjectCount()) return Refuse("the object count is not the registry's", count);
      if (uint64_t{count} * kZoneValueBits > RegistryBitsLeft(stream)) return Refuse("the objects are cut short", count);
      for (CCaptureZone& zone : capture_zones_) {
        zone.name = stream.ReadBits(32);
        zone.captured_trigger = stream.ReadBits(32);
        zone.node = stream.ReadBits(32);
        zone.group = stream.ReadBits(32);
        zone.area = stream.ReadBits(32);
      }
      return true;
    }
    default:
      return true;
  }
}

void CGameModeRegistry::Reset() {
  modules_ = 0;
  loading = 1;
  capture_zones_.clear();
  rule_items_.clear();
}

CRuleItem* CGameModeRegistry::AddRuleItem(uint32_t name_hash) {
  CRuleItem item;
  item.name = name_hash;
  rule_items_.push_back(item);
  LOG_INFO("script", "rule item 0x%08X added (%zu items)", name_hash, rule_items_.size());
  return &rule_items_.back();
}

void CCaptureZone::Configure(uint32_t node_name, uint32_t area_name, uint32_t group_name, uint32_t captured) {
  node = node_name;
  area = area_name;
  group = group_name;
  captured_trigger = captured;
}

CCaptureZone* CGameModeRegistry::AddCaptureZone(uint32_t name_hash) {
  CCaptureZone zone;
  zone.name = name_hash;
  zone.id = static_cast<int32_t>(capture_zones_.size());
  zone.created_while_loading = loading;
  capture_zones_.push_back(zone);
  LOG_INFO("script", "capture zone 0x%08X added (%zu zones)", name_hash, capture_zones_.size());
  return &capture_zones_.back();
}

CCaptureZone* CGameModeRegistry::FindCaptureZone(uint32_t name_hash) {
  for (CCaptureZone& zone : capture_zones_)
    if (zone.name == name_hash) return &zone;
  return nullptr;
}

const void* CGameModeRegistry::FindObjectById(int32_t id) const {
  if (id < 0) return nullptr;
  for (const CCaptureZone& zone : capture_zones_)
    if (zone.id == id) return &zone;
  NoteStandIn("CGameModeRegistry::FindObjectById");
  return nullptr;
}

const void* CGameModeRegistry::FindObjectByHash(uint32_t name_hash) const {
  for (const CCaptureZone& zone : capture_zones_)
    if (zone.name == name_hash) return &zone;
  NoteStandIn("CGameModeRegistry::FindObjectByHash");
  return nullptr;
}

void CGameModeRegistry::StartModules() {
  // The rule modules come with the match rules: none is made yet.
  LOG_INFO("script", "game-mode registry: %u modules started", modules_);
}

const char* CGameModeRegistry::ApplyCommand(uint32_t value) {
  const char* effect = "nothing";
  switch (value) {
    case 0:
      StartModules();
      effect = "modules started";
      break;
    case 3:
      // The type-17 object comes with the game-mode objects.
      NoteStandIn("CGameModeRegistry::CreateObject");
      effect = "no type-17 object made";
      break;
    case 4: {
      CLobbySlots* lobby = CLobbySlots::Get();
      std::vector<uint32_t> winners;
      if (lobby != nullptr) winners.push_back(lobby->rows[0].faction);
      if (CDefaultScript* script = CDefaultScript::Get())
        script->EndGame(0, 0, 1.0f, 0, false, winners);
      effect = "game ended";
      break;
    }
    case 6:
      if (CLobbySlots* lobby = CLobbySlots::Get()) lobby->host_ended = 1;
      CScoreKeeper::Get().aborted[0] = 1;
      CScoreKeeper::Get().aborted[1] = 1;
      effect = "match aborted";
      break;
    default:
      break;
  }
  LOG_INFO("script", "game command %u: %s", value, effect);
  return effect;
}
