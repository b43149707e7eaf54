#include "ai/ai_services.h"

#include "ai/nav_world.h"

#include "cinematics/cinematic_manager.h"
#include "core/debug/call_trace.h"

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
