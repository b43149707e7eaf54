#include "ai/ai_services.h"

#include "ai/nav/nav_world.h"
#include "core/debug/call_trace.h"
#include "script/script_manager.h"

void Cellmap(CNavWorld& world) {
  TraceCall("Cellmap");
  CNavWorld::Update(&world);
}

AIScratchBuffer& AIScratchBuffer::Get() {
  static AIScratchBuffer buffer;
  return buffer;
}

AISharedRecord& AISharedRecord::Get() {
  static AISharedRecord record;
  return record;
}

void LoadCellmap(CNavWorld& world, void (*progress)(float)) {
  TraceCall("LoadCellmap");
  CNavWorld::Update(&world);
  if (progress != nullptr) progress(1.0f);
}

void AIScratchBuffer::Clear() {
  for (uint32_t& word : words) word = 0;
  used = 0;
}

void CreatePathWaypoints(const uint8_t* record, uint32_t length) {
  TraceCall("CreatePathWaypoints");
  if (length >= 4) {
    const uint32_t hash = uint32_t(record[0]) | uint32_t(record[1]) << 8 | uint32_t(record[2]) << 16 |
                          uint32_t(record[3]) << 24;
    CScriptManager::Get().RegisterPath(hash);
  }
}
