#include "characters/character_services.h"

#include "core/debug/call_trace.h"

uint8_t CivilianResourcesFlag = 0;
uint8_t SoldierResourcesFlag = 0;

CAnimPageCache& CAnimPageCache::Get() {
  static CAnimPageCache cache;
  return cache;
}

void CAnimPageCache::AgeSlots() {
  TraceCall("CAnimPageCache::AgeSlots");
  ++ages;
}

void CAnimPageCache::ReleaseAll() {
  TraceCall("CAnimPageCache::ReleaseAll");
  used_slots = 0;
}

CWoundedPoses& CWoundedPoses::Get() {
  static CWoundedPoses poses;
  return poses;
}
CWoundedPoses& GetWoundedPoseGraph() { return CWoundedPoses::Get(); }

void ReleaseAnimationTables() { TraceCall("ReleaseAnimationTables"); }

void ClearCharacterFlags() {
  TraceCall("ClearCharacterFlags");
  CivilianResourcesFlag = 0;
  SoldierResourcesFlag = 0;
}
