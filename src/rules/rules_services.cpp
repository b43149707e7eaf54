#include "rules/rules_services.h"

#include <cstring>

#include "core/debug/call_trace.h"
#include "core/debug/stand_in.h"

CFactionManager& CFactionManager::Get() {
  static CFactionManager manager;
  return manager;
}
void CFactionManager::UpdateSlotSpawning(float) {
  TraceCall("CFactionManager::UpdateSlotSpawning");
  NoteStandIn("CFactionManager::UpdateSlotSpawning");
}
void CFactionManager::DeleteAll() {
  TraceCall("CFactionManager::DeleteAll");
  NoteStandIn("CFactionManager::DeleteAll");
  factions = 0;
  slot_records = 0;
  scale = 1.0f;
  defined_factions.clear();
  defined_slots.clear();
}
void CFactionManager::CreateFactionFromRecord(const FactionDefinition& faction) {
  TraceCall("CFactionManager::CreateFactionFromRecord");
  NoteStandIn("CFactionManager::CreateFactionFromRecord");
  defined_factions.push_back(faction);
  ++factions;
}
void CFactionManager::CreateSlotFromRecord(const SlotDefinition& slot) {
  TraceCall("CFactionManager::CreateSlotFromRecord");
  NoteStandIn("CFactionManager::CreateSlotFromRecord");
  defined_slots.push_back(slot);
  ++slot_records;
}
void CFactionManager::CreateDefaults(const char*, const char*, const char*, const char*) {
  TraceCall("CFactionManager::CreateDefaults");
  NoteStandIn("CFactionManager::CreateDefaults");
  // The default faction exists only when the level defines none.
  if (factions == 0) ++factions;
}
const FactionDefinition* CFactionManager::FindFaction(uint32_t name_hash) const {
  for (const FactionDefinition& faction : defined_factions) {
    if (faction.words[0] == name_hash) return &faction;
  }
  return nullptr;
}
void CFactionManager::AssignCoreFactions() {
  TraceCall("CFactionManager::AssignCoreFactions");
  NoteStandIn("CFactionManager::AssignCoreFactions");
}
void CFactionManager::SetUpGroupCommands() {
  TraceCall("CFactionManager::SetUpGroupCommands");
  NoteStandIn("CFactionManager::SetUpGroupCommands");
}

CSideRelations& CSideRelations::Get() {
  static CSideRelations relations;
  return relations;
}
void CSideRelations::LoadSides(const char*) {
  TraceCall("CSideRelations::LoadSides");
  NoteStandIn("CSideRelations::LoadSides");
}
void CSideRelations::LoadRules() {
  TraceCall("CSideRelations::LoadRules");
  NoteStandIn("CSideRelations::LoadRules");
}
namespace {
// The sides toward which a side's relation row has the bit.
uint32_t RelationMask(const uint8_t (&row)[32], uint8_t bit) {
  uint32_t mask = 0;
  for (uint32_t other = 0; other < 32; ++other) {
    if ((row[other] & bit) != 0) mask |= 1u << other;
  }
  return mask;
}
}  // namespace
uint32_t CSideRelations::GetHostileMask(uint32_t side) const {
  return side < 32 ? RelationMask(relations[side], 0x1) : 0;
}
uint32_t CSideRelations::GetCuriousMask(uint32_t side) const {
  return side < 32 ? RelationMask(relations[side], 0x2) : 0;
}
int EvaluateUnitCover(const CSideRelations&, const CAIActor*, const CAIActor*, int, int, int) {
  // Until the cover evaluation is built every unit is seen in the open.
  NoteStandIn("EvaluateUnitCover");
  return 1;
}
void CSideRelations::DeleteOwned() {
  TraceCall("CSideRelations::DeleteOwned");
  NoteStandIn("CSideRelations::DeleteOwned");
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
void ResetPointRegionCaches() {
  TraceCall("ResetPointRegionCaches");
  NoteStandIn("ResetPointRegionCaches");
}

CScoreKeeper& CScoreKeeper::Get() {
  static CScoreKeeper keeper;
  return keeper;
}
void CScoreKeeper::Reset() {
  TraceCall("CScoreKeeper::Reset");
  NoteStandIn("CScoreKeeper::Reset");
  mission_time = 0.0f;
  mission_seconds = 0;
}

void CScoreKeeper::LoadFeats(const char*) {
  TraceCall("CScoreKeeper::LoadFeats");
  NoteStandIn("CScoreKeeper::LoadFeats");
  feats_loaded = 1;
}

void UpdateTotals() {
  TraceCall("UpdateTotals");
  NoteStandIn("UpdateTotals");
}

CCasevacManager& CCasevacManager::Get() {
  static CCasevacManager manager;
  return manager;
}

void CScoreKeeper::Serialize(CBitStream&, int) {
  TraceCall("CScoreKeeper::Serialize");
  NoteStandIn("CScoreKeeper::Serialize");
}

void CCasevacManager::Serialize(CBitStream&, int) {
  TraceCall("CCasevacManager::Serialize");
  NoteStandIn("CCasevacManager::Serialize");
}

void CFactionManager::Serialize(CBitStream&, int) {
  TraceCall("CFactionManager::Serialize");
  NoteStandIn("CFactionManager::Serialize");
}
