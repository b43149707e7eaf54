#include "world/render_services.h"

#include <cstring>
#include <deque>
#include <vector>

#include "core/debug/call_trace.h"
#include "core/text/crc_string.h"

void* VoxelEffectGlobal = nullptr;
void* VoxelEffectSurface = nullptr;

CWorldQuery& CWorldQuery::Get() {
  static CWorldQuery query;
  return query;
}

void CWorldQuery::BuildTables() {
  TraceCall("CWorldQuery::BuildTables");
  // The level's container starts empty: whatever an earlier level left in
  // it is let go first.
  FreeDeferredList(deferred);
  tables_built = 1;
}

