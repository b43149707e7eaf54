#pragma once
// The first soldier of the running level that is hostile to the controlled
// unit, for the HUD's tests of contacts on the sample levels; null when
// there is none.
#include "ai/ai_soldier.h"
#include "hud/fire_team_services.h"
#include "hud/hud_controller.h"
#include "world/core.h"
#include "world/world_services.h"

inline CCore* FirstSoldierHostileToTheControlledUnit() {
  const CCore* controlled = CHUDController::Get().ControlledUnit();
  if (controlled == nullptr) return nullptr;
  for (CCore* core : CSpawnManager::Get().cores) {
    CAISoldier* soldier = AISoldierOf(core);
    if (soldier != nullptr && soldier->IsHostileToSide(controlled->GetSide())) return core;
  }
  return nullptr;
}
