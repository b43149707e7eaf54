#include "rules/rules_services.h"

#include <cmath>

#include "ai/ai_soldier.h"
#include "ai/ai_stream.h"
#include "ai/ai_team.h"

#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "core/serial/serializable.h"
#include "rules/casevac_markers.h"
#include "script/npc/medic_script.h"
#include "world/game_object.h"

CCasevacManager& CCasevacManager::Get() {
  static CCasevacManager manager;
  return manager;
}

void CCasevacManager::SetUpLevel() {
  level_active = 1;
  evacuating = 0;
  drop_count = 0;
  next_drop_id = 0;
}

void CCasevacManager::ResetLevel() {
  ReleaseCasevacMarkers();
  level_active = 0;
  evacuating = 0;
  drop_count = 0;
  next_drop_id = 0;
}

int32_t CCasevacManager::RegisterDrop(const CCasevacDrop& drop) {
  if (level_active == 0) return -1;
  if (drop_count >= kMaxDrops) {
    LOG_WARN(logcat::kApp, "casualty-evacuation drop of faction %08X not listed: all %d entries are taken",
             drop.faction, kMaxDrops);
    return -1;
  }
  CCasevacDrop& entry = drops[drop_count++];
  entry = drop;
  entry.id = next_drop_id++;
  return static_cast<int32_t>(entry.id);
}

const CCasevacDrop* CCasevacManager::FindDrop(uint32_t id) const {
  for (int i = 0; i < drop_count; ++i)
    if (drops[i].id == id) return &drops[i];
  return nullptr;
}

CCasevacDrop* CCasevacManager::FindDrop(uint32_t id) {
  for (int i = 0; i < drop_count; ++i)
    if (drops[i].id == id) return &drops[i];
  return nullptr;
}

uint32_t CCasevacDrop::NearestCasualty(const Vector3& point) const {
  uint32_t nearest = 0;
  float best = 0.0f;
  for (uint32_t id : casualties) {
    const CGameObject* unit = dynamic_cast<const CGameObject*>(CSerializable::FindById(id));
    if (unit == nullptr) continue;
    const Vector3 at = unit->WorldPosition();
    const float dx = at.x - point.x, dy = at.y - point.y, dz = at.z - point.z;
    const float distance = dx * dx + dy * dy + dz * dz;
    if (nearest == 0 || distance < best) {
      nearest = id;
      best = distance;
    }
  }
  return nearest;
}

void CCasevacDrop::RemoveCasualty(uint32_t unit_id) {
  for (size_t i = 0; i < casualties.size(); ++i) {
    if (casualties[i] != unit_id) continue;
    casualties.erase(casualties.begin() + static_cast<std::ptrdiff_t>(i));
    return;
  }
}

bool CCasevacManager::QueueForMedic(uint32_t drop_id, const CGameObject* unit) {
  CCasevacDrop* drop = FindDrop(drop_id);
  const uint32_t id = unit != nullptr ? CSerializable::GetId(unit) : 0;
  if (drop == nullptr || id == 0) return false;
  bool listed = false;
  for (uint32_t held : drop->casualties) listed = listed || held == id;
  if (!listed) drop->casualties.push_back(id);
  LOG_INFO(logcat::kApp, "casualty-evacuation drop %u: unit %u handed to its medic (%zu waiting)", drop->id, id,
           drop->casualties.size());
  CAISoldier* medic = GetUnitAISoldier(CSerializable::FindById(drop->medic_unit));
  if (medic != nullptr && drop->medic_assigned == 0) CMedicScript::QueueEvacuation(medic, drop->id);
  return true;
}

const CCasevacDrop* CCasevacManager::FindDropNear(uint32_t faction, const Vector3& point) const {
  for (int i = 0; i < drop_count; ++i) {
    const CCasevacDrop& drop = drops[i];
    if (drop.active == 0 || drop.faction != faction) continue;
    const float dx = point.x - drop.position.x;
    const float dz = point.z - drop.position.z;
    const float flat = dx * dx + dz * dz;
    if (!(flat <= drop.radius * drop.radius)) continue;
    if (!(std::fabs(point.y - drop.position.y) < kDropHeight)) continue;
    return &drop;
  }
  return nullptr;
}

const CCasevacDrop* CCasevacManager::FindDropAt(const CAITeam* team, const Vector3& point) const {
  if (team == nullptr) return nullptr;
  const CAISoldier* leader = team->GetLeaderSoldier();
  if (leader == nullptr) return nullptr;
  const CFaction* faction = CFactionManager::Get().FindFactionOfCharacter(leader->GetUnit());
  if (faction == nullptr) return nullptr;
  return FindDropNear(faction->name, point);
}

bool CCasevacManager::FindDropPoint(uint32_t faction, Vector3* point) const {
  for (int i = 0; i < drop_count; ++i) {
    if (drops[i].active == 0 || drops[i].faction != faction) continue;
    if (point != nullptr) *point = drops[i].position;
    return true;
  }
  return false;
}

void CCasevacManager::Serialize(CBitStream& stream, int pass) {
  TraceCall("CCasevacManager::Serialize");
  // The manager alone saves the next drop id (the drops themselves are
  // saved by their behaviours). The evacuation points' list is written
  // right after it, in the same passes.
  if (pass == 4) {
    stream.WriteBits(next_drop_id, 32);
    return;
  }
  if (pass != 5) return;
  if (StreamBitsLeft(stream) < 32) {
    LOG_ERROR(logcat::kApp, "casualty-evacuation snapshot: no next drop id; %u kept", next_drop_id);
    return;
  }
  next_drop_id = stream.ReadBits(32);
}
