/*
 * Thin entry points for the game flow: both navigation calls trace their name and run
 * CNavWorld::Update, path records go on to LoadWaypointPath, and the scratch buffer is built on
 * first use.
 */
#include "ai/ai_services.h"

#include "ai/nav/nav_world.h"
#include "core/debug/call_trace.h"
#include "script/waypoint_path.h"

void Cellmap(CNavWorld& world) {
  TraceCall("Cellmap");
  CNavWorld::Update(&world);
}

AIScratchBuffer& AIScratchBuffer::Get() {
  static AIScratchBuffer buffer;
  return buffer;
}

void LoadCellmap(CNavWorld& world) {
  TraceCall("LoadCellmap");
  CNavWorld::Update(&world);
}

void AIScratchBuffer::Clear() {
  for (uint32_t& word : words) word = 0;
  used = 0;
}

void CreatePathWaypoints(const uint8_t* record, uint32_t length) {
  TraceCall("CreatePathWaypoints");
  LoadWaypointPath(record, length);
}
