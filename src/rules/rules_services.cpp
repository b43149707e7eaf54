#include "rules/rules_services.h"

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
