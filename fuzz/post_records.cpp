// Reads arbitrary bytes as the records of the static post and the movement
// behaviours: the first byte picks the kind, the rest is the record after
// its header. The level holds a unit with an NPC script, a path and a named
// point, so the records that name them man the post or walk the path; the
// level then steps, and its end frees it all.
#include <cstdint>
#include <iterator>
#include <string>

#include "ai/actions/ai_action_manager.h"
#include "ai/ai_soldier.h"
#include "core/text/crc_string.h"
#include "script/waypoint_path.h"
#include "script_level_input.h"
#include "world/core.h"
#include "world/game_object.h"
#include "world/world_services.h"

namespace {

constexpr const char* kHeaders[] = {"[CStaticDescriptor]", "[CMoveAlongPathDescriptor]", "[CMoveAndFireDescriptor]",
                                    "[CMoveToPointDescriptor]", "[CTeleportDescriptor]"};

void AddLevelPlaces(CScriptManager& manager) {
  CWaypointPath path;
  path.name_hash = CrcStringConst("lane");
  for (int i = 0; i < 3; ++i) {
    CWaypoint point;
    point.position = Vector3{static_cast<float>(i), 0.0f, 2.0f};
    path.waypoints.push_back(point);
    path.links.emplace_back();
  }
  manager.AddPath(std::move(path));
  CWaypointPath empty;
  empty.name_hash = CrcStringConst("empty");
  manager.AddPath(std::move(empty));
  Matrix44 matrix{};
  matrix.m[0] = 1.0f;
  matrix.m[12] = 7.0f;
  manager.AddNamedPoint(matrix, CrcStringConst("spot"));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 8192) return 0;
  CScriptManager& manager = StartScriptFuzzLevel();
  CAIActionManager::Get().ResetForLevel();
  AddLevelPlaces(manager);
  {
    CGameObject unit;
    CAISoldier soldier;
    soldier.SetUnit(&unit);
    CCore core(CrcStringConst("gunner"), &soldier);
    core.control_kind = 2;
    core.spawn_state = CCore::kSpawned;
    core.spawn_count = 1;
    core.script_kind = CrcStringConst("CNPCScript");
    CSpawnManager::Get().AddCore(&core);
    core.CreateScript(core.entity_id);

    std::string record = kHeaders[data[0] % std::size(kHeaders)];
    record.push_back('\0');
    record.append(reinterpret_cast<const char*>(data + 1), size - 1);
    manager.LoadScriptRecord(reinterpret_cast<const uint8_t*>(record.data()), static_cast<uint32_t>(record.size()));
    manager.RestartDisabledScripts();
    for (int i = 0; i < 8; ++i) manager.Update(0.5f);

    CAIActionManager::Get().Teardown();
    core.ReleaseScript();
    CSpawnManager::Get().RemoveCore(&core);
    manager.ResetLevelData();
    soldier.SetUnit(nullptr);
  }
  CAIActionManager::Get().ResetForLevel();
  return 0;
}
