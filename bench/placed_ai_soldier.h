#pragma once
// An AI soldier on a unit of its own, outside any level, for the benchmarks
// that step AI actions without loading one.
#include "ai/ai_soldier.h"
#include "world/game_object.h"

struct PlacedAISoldier {
  PlacedAISoldier() {
    soldier.SetUnit(&unit);
    soldier.Init(0);
  }
  CGameObject unit;
  CAISoldier soldier;
};
