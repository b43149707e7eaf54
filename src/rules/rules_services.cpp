#include "rules/rules_services.h"

#include <cstring>

#include "core/debug/call_trace.h"

CFactionManager& CFactionManager::Get() {
  static CFactionManager manager;
  return manager;
}
void CFactionManager::UpdateSlotSpawning(float) { TraceCall("CFactionManager::UpdateSlotSpawning"); }
void CFactionManager::DeleteAll() {
  TraceCall("CFactionManager::DeleteAll");
  factions = 0;
  slot_records = 0;
  scale = 1.0f;
}

CSideRelations& CSideRelations::Get() {
  static CSideRelations relations;
  return relations;
}
void CSideRelations::DeleteOwned() {
  TraceCall("CSideRelations::DeleteOwned");
  owned = 0;
}

CCoverQueryCache& CCoverQueryCache::Get() {
  static CCoverQueryCache cache;
  return cache;
}
void CCoverQueryCache::Reset() {
  TraceCall("CCoverQueryCache::Reset");
  std::memset(entries, 0, sizeof entries);
}
void CCoverQueryCache::Age(float step_seconds) {
  timer -= step_seconds;
  if (timer <= 0.0f) {
    for (uint32_t& r : results) r = 0;
    timer = kResultLifetime;
  }
}
void ResetPointRegionCaches() { TraceCall("ResetPointRegionCaches"); }

CScoreKeeper& CScoreKeeper::Get() {
  static CScoreKeeper keeper;
  return keeper;
}
void CScoreKeeper::Reset() {
  TraceCall("CScoreKeeper::Reset");
  mission_time = 0.0f;
  mission_seconds = 0;
}

void UpdateTotals() { TraceCall("UpdateTotals"); }

CCasevacManager& CCasevacManager::Get() {
  static CCasevacManager manager;
  return manager;
}
