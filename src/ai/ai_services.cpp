#include "ai/ai_services.h"

#include "ai/nav/nav_world.h"

#include "cinematics/cinematic_manager.h"
#include "core/debug/call_trace.h"
#include "script/script_manager.h"

CAIManager& CAIManager::Get() {
  static CAIManager manager;
  return manager;
}

void CAIManager::Update(float) {
  TraceCall("CAIManager::Update");
  // The kill cam freezes the AI while it plays.
  if (CCinematicManager::Get().kill_cam_play_count > 0) return;
  ++updates;
}

void CAIManager::DrawDebug(const VornCamera*) { TraceCall("CAIManager::DrawDebug"); }

void CAIManager::ResetForLevel() {
  TraceCall("CAIManager::ResetForLevel");
  actors = 0;
}

void Cellmap(CNavWorld&) { TraceCall("Cellmap"); }

AIScratchBuffer& AIScratchBuffer::Get() {
  static AIScratchBuffer buffer;
  return buffer;
}

AISharedRecord& AISharedRecord::Get() {
  static AISharedRecord record;
  return record;
}

void CAIManager::SetupLevel() { TraceCall("CAIManager::SetupLevel"); }

void LoadCellmap(CNavWorld&, void (*progress)(float)) {
  TraceCall("LoadCellmap");
  if (progress != nullptr) progress(1.0f);
}

void AIScratchBuffer::Clear() {
  for (uint32_t& word : words) word = 0;
  used = 0;
}

CAITuning& CAITuning::Get() {
  static CAITuning tuning;
  return tuning;
}
void CAITuning::Read(const char*) {
  TraceCall("CAITuning::Read");
  read = 1;
}
void CAITuning::PostProcess() { TraceCall("CAITuning::PostProcess"); }

CAIActionManager& CAIActionManager::Get() {
  static CAIActionManager manager;
  return manager;
}
void CAIActionManager::ResetForLevel() { TraceCall("CAIActionManager::ResetForLevel"); }

void CreatePathWaypoints(const uint8_t* record, uint32_t length) {
  TraceCall("CreatePathWaypoints");
  if (length >= 4) {
    const uint32_t hash = uint32_t(record[0]) | uint32_t(record[1]) << 8 | uint32_t(record[2]) << 16 |
                          uint32_t(record[3]) << 24;
    CScriptManager::Get().RegisterPath(hash);
  }
}
void CAIManager::Serialize(CBitStream&, int) { TraceCall("CAIManager::Serialize"); }
