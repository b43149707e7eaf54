#include "characters/character_services.h"

#include "characters/civilian.h"
#include "characters/soldier.h"
#include "core/debug/call_trace.h"
#include "core/debug/stand_in.h"

uint8_t CivilianResourcesFlag = 0;
uint8_t SoldierResourcesFlag = 0;

void ReleaseAnimationTables() {
  TraceCall("ReleaseAnimationTables");
  // The soldier pose graph's tables (emptying the animation sets before has
  // already let them go when the level had sets).
  CSoldier::ReleaseAnimationTables();
  CCivilian::ReleaseAnimationTables();
}

void ClearCharacterFlags() {
  TraceCall("ClearCharacterFlags");
  CivilianResourcesFlag = 0;
  SoldierResourcesFlag = 0;
}
