#include "rules/rules_services.h"

#include <cmath>

#include "ai/ai_soldier.h"
#include "ai/ai_team.h"

#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "core/debug/stand_in.h"
#include "rules/casevac_markers.h"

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

void CCasevacManager::Serialize(CBitStream&, int) {
  TraceCall("CCasevacManager::Serialize");
  NoteStandIn("CCasevacManager::Serialize");
}
