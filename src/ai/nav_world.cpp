/*
 * Holds one shared list of region pointers and answers which region contains a point by trying
 * them in turn, so the order of adding decides between overlapping regions. Loading a cell file
 * records the size of its mounted entry.
 */
#include "ai/nav_world.h"

#include "core/debug/call_trace.h"
#include "core/debug/stand_in.h"
#include "core/files/package_chain.h"
#include "core/text/crc_string.h"

CNavWorld* CNavWorld::Get() {
  static CNavWorld world;
  return &world;
}

// The tolerance goes unchanged to each region's own test, and a null world or point gives null.
CNavRegion* CNavWorld::FindRegionAtPoint(const CNavWorld* world, const Vector4* point,
                                         const CNavRegion* exclude, float tolerance) {
  if (world == nullptr || point == nullptr) return nullptr;
  for (CNavRegion* region : world->regions_) {
    if (region == exclude) continue;
    if (region->ContainsPoint(point, true, nullptr, 0, tolerance)) return region;
  }
  return nullptr;
}

CNavCell* CNavWorld::FindCellById(uint32_t id) {
  if (id == 0) return nullptr;
  // The regions keep no cell lists yet, so no id is known.
  NoteStandIn("CNavWorld::FindCellById");
  return nullptr;
}

void CNavWorld::LoadCellFile(const char* file_name) {
  TraceCall("CNavWorld::LoadCellFile");
  const PackageEntry* entry = FindMountedEntry(CrcString(0, file_name));
  // A file that is not mounted leaves 0 here, overwriting the size of an earlier load.
  cell_bytes = entry != nullptr ? entry->size : 0;
}
void CNavWorld::Serialize(CBitStream&, int) { TraceCall("CNavWorld::Serialize"); }
