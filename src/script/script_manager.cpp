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
}
