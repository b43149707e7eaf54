/*
 * Counts a level's cloth flags and trees in two separate function-local lists, while the flag
 * manager and the foliage code make the objects. Flag records raise the building count one by one;
 * the tree count is recopied at each sway step. Resetting either list moves its count into a
 * running release total.
 */
#include "world/world_services.h"

#include "ai/nav/nav_outlines.h"
#include "ai/nav/nav_world.h"
#include "app/level/level_start.h"
#include "characters/human.h"
#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "core/text/crc_string.h"
#include "foundation/level/package_format.h"
#include "world/cloth_flag_manager.h"
#include "world/tree_foliage.h"

uint8_t WorldGoreEnabled = 1;
float CBuilding::last_step = 0.0f;

void WorldInstanceList::Clear() {
  // Must precede the zeroing: clearing 3 entries, then 2, leaves releases at 5. The wind direction
  // survives a clear.
  releases += count;
  count = 0;
}

WorldInstanceList& CBuilding::GetInstanceList() {
  static WorldInstanceList list;
  return list;
}
void CBuilding::UpdateInstances(WorldInstanceList&, float step_seconds) {
  TraceCall("CBuilding::UpdateInstances");
  // The level's world object has no per-frame step of its own: the frame
  // only notes the step it was given.
  last_step = step_seconds;
}

void CBuilding::ResetList() {
  TraceCall("CBuilding::ResetList");
  GetInstanceList().Clear();
  Records().clear();
}
LevelRecordList& CBuilding::Records() {
  static LevelRecordList records;
  return records;
}
void CBuilding::BuildFromRecord(const uint8_t* record, uint32_t length) {
  TraceCall("CBuilding::BuildFromRecord");
  // A "FLAG" record is a cloth flag of the flag manager.
  Records().emplace_back(record, record + length);
  // The record's copy stays in Records() even when no flag results, so the count can be lower than
  // the number of records.
  if (CreateFlagFromRecord(record, length, CFlagManager::Get()) != nullptr) ++GetInstanceList().count;
}

WorldInstanceList& CTreeList::Get() {
  static WorldInstanceList list;
  return list;
}
void CTreeList::UpdateSway(float step_seconds) {
  TraceCall("CTreeList::UpdateSway");
  CTreeFoliage::UpdateWind(step_seconds);
  // Assigned, not added, so repeated steps don't inflate it; ReleaseLevel books the count of the
  // last step.
  Get().count = static_cast<uint32_t>(CTreeFoliage::List().size());
}
void CTreeList::ReleaseLevel() {
  TraceCall("CTreeList::ReleaseLevel");
  CTreeFoliage::ReleaseAll();
  Get().Clear();
}

void FreeDeferredList(CWorldLists& list) {
  TraceCall("FreeDeferredList");
  list.Clear();
}
