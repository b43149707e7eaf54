#include "world/world_services.h"

#include "ai/nav/nav_outlines.h"
#include "ai/nav/nav_world.h"
#include "app/level/package_format.h"
#include "characters/human.h"
#include "core/debug/call_trace.h"
#include "core/debug/stand_in.h"

uint8_t WorldGoreEnabled = 1;
float CBuilding::last_step = 0.0f;

void WorldInstanceList::Clear() {
  releases += count;
  count = 0;
}

CSpawnManager& CSpawnManager::Get() {
  static CSpawnManager manager;
  return manager;
}
void CSpawnManager::UpdateTimers(float) {
  TraceCall("CSpawnManager::UpdateTimers");
  NoteStandIn("CSpawnManager::UpdateTimers");
}
void CSpawnManager::UpdateCubbyholes(float) {
  TraceCall("CSpawnManager::UpdateCubbyholes");
  NoteStandIn("CSpawnManager::UpdateCubbyholes");
}
void CSpawnManager::UpdateBehaviours(float, int) {
  TraceCall("CSpawnManager::UpdateBehaviours");
  NoteStandIn("CSpawnManager::UpdateBehaviours");
}
void CSpawnManager::UpdateEncounters(float) {
  TraceCall("CSpawnManager::UpdateEncounters");
  NoteStandIn("CSpawnManager::UpdateEncounters");
}
void CSpawnManager::TrimExcess(int n) {
  TraceCall("CSpawnManager::TrimExcess");
  NoteStandIn("CSpawnManager::TrimExcess");
  last_trim = n;
  waiting = n >= 0 && static_cast<uint32_t>(n) < waiting ? waiting - static_cast<uint32_t>(n) : 0;
}
void CSpawnManager::AddPath(uint32_t path_hash) {
  TraceCall("CSpawnManager::AddPath");
  NoteStandIn("CSpawnManager::AddPath");
  paths.push_back(path_hash);
}
void CSpawnManager::AddNode(VornObject* node) { nodes.push_back(node); }
void CSpawnManager::HandleExplosionInRegion(CNavRegion*, CGameObject*) {
  TraceCall("CSpawnManager::HandleExplosionInRegion");
  NoteStandIn("CSpawnManager::HandleExplosionInRegion");
  ++explosions_in_regions;
}
void CSpawnManager::PrepareCubbyholes() {
  TraceCall("CSpawnManager::PrepareCubbyholes");
  NoteStandIn("CSpawnManager::PrepareCubbyholes");
}
void CSpawnManager::PrepareBehaviours() {
  TraceCall("CSpawnManager::PrepareBehaviours");
  NoteStandIn("CSpawnManager::PrepareBehaviours");
}
void CSpawnManager::StartEncounters() {
  TraceCall("CSpawnManager::StartEncounters");
  NoteStandIn("CSpawnManager::StartEncounters");
}
void CSpawnManager::SetUpGroups() {
  TraceCall("CSpawnManager::SetUpGroups");
  NoteStandIn("CSpawnManager::SetUpGroups");
}
void CSpawnManager::StartSpawnPoints() {
  TraceCall("CSpawnManager::StartSpawnPoints");
  NoteStandIn("CSpawnManager::StartSpawnPoints");
}
bool CSpawnManager::RunReplacements() {
  TraceCall("CSpawnManager::RunReplacements");
  NoteStandIn("CSpawnManager::RunReplacements");
  return false;
}
void CSpawnManager::StartTimers() {
  TraceCall("CSpawnManager::StartTimers");
  NoteStandIn("CSpawnManager::StartTimers");
}

namespace {
bool g_spawn_bookkeeping = false;
}  // namespace
bool SpawnBookkeepingHasData() { return g_spawn_bookkeeping; }
void SpawnBookkeepingInit() {
  TraceCall("SpawnBookkeepingInit");
  NoteStandIn("SpawnBookkeepingInit");
  g_spawn_bookkeeping = true;
}
void SpawnBookkeepingLoad() {
  TraceCall("SpawnBookkeepingLoad");
  NoteStandIn("SpawnBookkeepingLoad");
}
void SpawnBookkeepingStart() {
  TraceCall("SpawnBookkeepingStart");
  NoteStandIn("SpawnBookkeepingStart");
}

CAirstrike& CAirstrike::Get() {
  static CAirstrike airstrike;
  return airstrike;
}
void CAirstrike::FindNodes() {
  TraceCall("CAirstrike::FindNodes");
  NoteStandIn("CAirstrike::FindNodes");
}
void CAirstrike::Update(float) {
  TraceCall("CAirstrike::Update");
  NoteStandIn("CAirstrike::Update");
}
void CAirstrike::ResetForLevel() {
  TraceCall("CAirstrike::ResetForLevel");
  NoteStandIn("CAirstrike::ResetForLevel");
  nodes = 0;
}

WorldInstanceList& CBuilding::GetInstanceList() {
  static WorldInstanceList list;
  return list;
}
void CBuilding::UpdateInstances(WorldInstanceList&, float step_seconds) {
  TraceCall("CBuilding::UpdateInstances");
  NoteStandIn("CBuilding::UpdateInstances");
  last_step = step_seconds;
}

void CBuilding::ResetList() {
  TraceCall("CBuilding::ResetList");
  GetInstanceList().Clear();
  Records().clear();
}
LevelRecordList& CBuilding::Records() {
  static LevelRecordList records;
  return records;
}
void CBuilding::BuildFromRecord(const uint8_t* record, uint32_t length) {
  TraceCall("CBuilding::BuildFromRecord");
  NoteStandIn("CBuilding::BuildFromRecord");
  Records().emplace_back(record, record + length);
  ++GetInstanceList().count;
}

WorldInstanceList& CTreeList::Get() {
  static WorldInstanceList list;
  return list;
}
void CTreeList::UpdateSway(float) {
  TraceCall("CTreeList::UpdateSway");
  NoteStandIn("CTreeList::UpdateSway");
}

void FreeDeferredList(CWorldLists& list) {
  TraceCall("FreeDeferredList");
  list.Clear();
}




void CAirstrike::Serialize(CBitStream&, int) {
  TraceCall("CAirstrike::Serialize");
  NoteStandIn("CAirstrike::Serialize");
}

