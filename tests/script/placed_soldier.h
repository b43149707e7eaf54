#pragma once
// A soldier standing on its unit in a fire-team slot, entered as a core of
// the level for the scope (the box and cinematic-space tests).
#include <cstdint>

#include "ai/ai_soldier.h"
#include "core/math/math_types.h"
#include "world/core.h"
#include "world/game_object.h"
#include "world/world_services.h"

struct PlacedSoldier {
  PlacedSoldier(uint32_t id, int32_t slot, Vector3 at) : core(id, &soldier) {
    soldier.SetUnit(&unit);
    soldier.actor_flags |= kActorActive;
    soldier.fire_team_slot = slot;
    unit.SetPosition(at);
    CSpawnManager::Get().AddCore(&core);
  }
  ~PlacedSoldier() { CSpawnManager::Get().RemoveCore(&core); }
  PlacedSoldier(const PlacedSoldier&) = delete;
  PlacedSoldier& operator=(const PlacedSoldier&) = delete;
  void MoveTo(Vector3 at) { unit.SetPosition(at); }
  CGameObject unit;
  CAISoldier soldier;
  CCore core;
};
