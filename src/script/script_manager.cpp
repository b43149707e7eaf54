#include "script/script_manager.h"

#include "core/debug/call_trace.h"

CScriptManager& CScriptManager::Get() {
  static CScriptManager manager;
  return manager;
}

void CScriptManager::Update(float step_seconds) {
  TraceCall("CScriptManager::Update");
  ticked_seconds += step_seconds;
}

uint32_t CScriptManager::ComputeSyncChecksum() const { return pending_callbacks; }

void CScriptManager::ResetLevelData() {
  TraceCall("CScriptManager::ResetLevelData");
  pending_callbacks = 0;
  level_records = 0;
  stop_flags[0] = stop_flags[1] = 0;
  default_script = 0;
  scripts_started = 0;
  named_points.clear();
  script_records.clear();
  paths.clear();
  triggers_.clear();
  CManualTrigger::ClearAll();
}

void CScriptManager::InitLevel() {
  TraceCall("CScriptManager::InitLevel");
  default_script = 1;
}

void CScriptManager::RestartDisabledScripts() {
  TraceCall("CScriptManager::RestartDisabledScripts");
  scripts_started = 1;
}

void CScriptManager::AddNamedPoint(const uint8_t*, uint32_t, uint32_t name_hash, uint32_t) {
  TraceCall("CScriptManager::AddNamedPoint");
  named_points.push_back(name_hash);
}

void CScriptManager::LoadScriptRecord(const uint8_t* record, uint32_t length) {
  TraceCall("CScriptManager::LoadScriptRecord");
  script_records.emplace_back(record, record + length);
  ++level_records;
}

void CScriptManager::RegisterPath(uint32_t path_hash) { paths.push_back(path_hash); }

bool CScriptManager::FindPath(uint32_t path_hash) const {
  for (uint32_t hash : paths)
    if (hash == path_hash) return true;
  return false;
}

void CScriptManager::AddTrigger(std::unique_ptr<CLevelTriggerRecord> trigger) {
  if (trigger != nullptr) triggers_.push_back(std::move(trigger));
}

void CScriptManager::Serialize(CBitStream&, int) { TraceCall("CScriptManager::Serialize"); }
