#pragma once
// Shared by the post and movement fuzz targets: a path of three points
// ("lane", or the name given) filed with the script manager, and a unit
// with its AI soldier and NPC script ("gunner"), spawned, that lets go of
// its script, its core and the level's scripts when it goes.
#include <cstdint>

#include "ai/ai_soldier.h"
#include "core/text/crc_string.h"
#include "script/script_manager.h"
#include "script/waypoint_path.h"
#include "world/core.h"
#include "world/game_object.h"
#include "world/world_services.h"

inline void AddFuzzPath(CScriptManager& manager, uint32_t name, int points) {
  CWaypointPath path;
  path.name_hash = name;
  for (int i = 0; i < points; ++i) {
    CWaypoint point;
    point.position = Vector3{static_cast<float>(i), 0.0f, 3.0f};
    path.waypoints.push_back(point);
    path.links.emplace_back();
  }
  manager.AddPath(std::move(path));
}

struct FuzzGunner {
  FuzzGunner() : core(CrcStringConst("gunner"), &soldier) {
    soldier.SetUnit(&unit);
    core.control_kind = 2;
    core.spawn_state = CCore::kSpawned;
    core.spawn_count = 1;
    core.script_kind = CrcStringConst("CNPCScript");
    CSpawnManager::Get().AddCore(&core);
    core.CreateScript(core.entity_id);
  }
  ~FuzzGunner() {
    core.ReleaseScript();
    CSpawnManager::Get().RemoveCore(&core);
    CScriptManager::Get().ResetLevelData();
    soldier.SetUnit(nullptr);
  }
  CGameObject unit;
  CAISoldier soldier;
  CCore core;
};
