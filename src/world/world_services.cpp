#include "world/world_services.h"

#include "core/debug/call_trace.h"

int32_t ProjectileEffectCounter = 0;
float CBuilding::last_step = 0.0f;

void WorldInstanceList::Clear() {
  releases += count;
  count = 0;
}

CWorldRegistry& CWorldRegistry::Get() {
  static CWorldRegistry registry;
  return registry;
}
void CWorldRegistry::Update(float) { TraceCall("CWorldRegistry::Update"); }
void CWorldRegistry::UpdateRenderables() { TraceCall("CWorldRegistry::UpdateRenderables"); }
void CWorldRegistry::ReleaseLevel() {
  TraceCall("CWorldRegistry::ReleaseLevel");
  objects = 0;
}

CSpawnManager& CSpawnManager::Get() {
  static CSpawnManager manager;
  return manager;
}
void CSpawnManager::UpdateTimers(float) { TraceCall("CSpawnManager::UpdateTimers"); }
void CSpawnManager::UpdateCubbyholes(float) { TraceCall("CSpawnManager::UpdateCubbyholes"); }
void CSpawnManager::UpdateBehaviours(float, int) { TraceCall("CSpawnManager::UpdateBehaviours"); }
void CSpawnManager::UpdateEncounters(float) { TraceCall("CSpawnManager::UpdateEncounters"); }
void CSpawnManager::TrimExcess(int n) {
  TraceCall("CSpawnManager::TrimExcess");
  last_trim = n;
  waiting = n >= 0 && static_cast<uint32_t>(n) < waiting ? waiting - static_cast<uint32_t>(n) : 0;
}
void CSpawnManager::ResetForLevel() {
  TraceCall("CSpawnManager::ResetForLevel");
  waiting = 0;
  active = 0;
}

CObjectiveManager& CObjectiveManager::Get() {
  static CObjectiveManager manager;
  return manager;
}
void CObjectiveManager::Update() { TraceCall("CObjectiveManager::Update"); }
void CObjectiveManager::ClearLevel() {
  TraceCall("CObjectiveManager::ClearLevel");
  objectives = 0;
  flags[0] = flags[1] = flags[2] = 0;
}

CProjectileManager& CProjectileManager::Get() {
  static CProjectileManager manager;
  return manager;
}
void CProjectileManager::ClearLevel() {
  TraceCall("CProjectileManager::ClearLevel");
  count = 0;
  ProjectileEffectCounter = 0;
}

CAirstrike& CAirstrike::Get() {
  static CAirstrike airstrike;
  return airstrike;
}
void CAirstrike::ResetForLevel() {
  TraceCall("CAirstrike::ResetForLevel");
  nodes = 0;
}

WorldInstanceList& CBuilding::GetInstanceList() {
  static WorldInstanceList list;
  return list;
}
void CBuilding::UpdateInstances(WorldInstanceList&, float step_seconds) {
  TraceCall("CBuilding::UpdateInstances");
  last_step = step_seconds;
}

WorldInstanceList& CAnimProp::GetInstanceList() {
  static WorldInstanceList list;
  return list;
}

WorldInstanceList& CTreeList::Get() {
  static WorldInstanceList list;
  return list;
}
void CTreeList::UpdateSway(float) { TraceCall("CTreeList::UpdateSway"); }

void FreeDeferredList(DeferredDrawList& list) {
  TraceCall("FreeDeferredList");
  list.count = 0;
}
void DrawSortedWorldPass(DeferredDrawList&, float) { TraceCall("DrawSortedWorldPass"); }
