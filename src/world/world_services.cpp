#include "world/world_services.h"

#include "ai/nav/nav_outlines.h"
#include "ai/nav/nav_world.h"
#include "app/level/level_start.h"
#include "characters/human.h"
#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "core/debug/stand_in.h"
#include "core/text/crc_string.h"
#include "foundation/level/package_format.h"
#include "world/tree_foliage.h"

uint8_t WorldGoreEnabled = 1;
float CBuilding::last_step = 0.0f;

void WorldInstanceList::Clear() {
  releases += count;
  count = 0;
}

CAirstrike& CAirstrike::Get() {
  static CAirstrike airstrike;
  return airstrike;
}
void CAirstrike::FindNodes() {
  TraceCall("CAirstrike::FindNodes");
  NoteStandIn("CAirstrike::FindNodes");
}
void CAirstrike::Update(float) {
  TraceCall("CAirstrike::Update");
  NoteStandIn("CAirstrike::Update");
}
void CAirstrike::ResetForLevel() {
  TraceCall("CAirstrike::ResetForLevel");
  NoteStandIn("CAirstrike::ResetForLevel");
  nodes = 0;
  registered_target = 0;
  allowances.clear();
}
static_assert(CAirstrike::kTargetNotRegisteredReport == CrcStringConst("AIRSTRIKE_TargetNotRegistered"));
static_assert(CAirstrike::kStrikeReadyReport == CrcStringConst("AIRSTRIKE_StrikeReady"));

void CAirstrike::AddAllowance(uint32_t key, int32_t amount, bool set) {
  for (Allowance& entry : allowances) {
    if (entry.key != key) continue;
    const int32_t before = entry.count;
    entry.count = set ? amount : before + amount;
    LOG_INFO("world", "airstrike allowance %08X: %d -> %d", key, before, entry.count);
    if (before == 0 && entry.count > 0) {
      // The radio report goes to the last requester, which only the strike
      // itself has; until it flies the report is logged.
      NoteStandIn("CAirstrike::AddAllowance ready report");
      LOG_INFO("world", "airstrike report %08X for %08X", kStrikeReadyReport, key);
    }
    return;
  }
  allowances.push_back(Allowance{key, amount});
  LOG_INFO("world", "airstrike allowance %08X: %d", key, amount);
}

int32_t CAirstrike::GetAllowance(uint32_t key) const {
  if (UnlimitedAmmo()) return kUnlimitedAllowance;
  for (const Allowance& entry : allowances)
    if (entry.key == key) return entry.count;
  return 0;
}

bool CAirstrike::Request(const Vector3&, const CGameObject*) {
  NoteStandIn("CAirstrike::Request");
  registered_target = 0;
  return false;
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
  NoteStandIn("CBuilding::BuildFromRecord");
  Records().emplace_back(record, record + length);
  ++GetInstanceList().count;
}

WorldInstanceList& CTreeList::Get() {
  static WorldInstanceList list;
  return list;
}
void CTreeList::UpdateSway(float step_seconds) {
  TraceCall("CTreeList::UpdateSway");
  CTreeFoliage::UpdateWind(step_seconds);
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




void CAirstrike::Serialize(CBitStream&, int) {
  TraceCall("CAirstrike::Serialize");
  NoteStandIn("CAirstrike::Serialize");
}

