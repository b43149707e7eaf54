#include "world/render_services.h"

#include <cstring>
#include <deque>
#include <vector>

#include "core/debug/call_trace.h"
#include "core/debug/stand_in.h"
#include "core/text/crc_string.h"

void* VoxelEffectGlobal = nullptr;
void* VoxelEffectSurface = nullptr;

CWorldQuery& CWorldQuery::Get() {
  static CWorldQuery query;
  return query;
}

void CWorldQuery::BuildTables() {
  TraceCall("CWorldQuery::BuildTables");
  NoteStandIn("CWorldQuery::BuildTables");
  tables_built = 1;
}

