// One decision of twenty group soldiers: each soldier's goal tree is
// evaluated and run (the react goals walk the level's soldiers, the advance
// goal asks for its target, the idle goal walks its patrol and queues the
// move), as the member's "UpdateGoal" callback does it. Between rounds the
// action table takes its step, so the cancelled moves leave it.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "ai/actions/ai_action_manager.h"
#include "ai/ai_soldier.h"
#include "core/debug/log.h"
#include "core/serial/serializable.h"
#include "core/text/crc_string.h"
#include "foundation/class_table.h"
#include "script/npc/group_manager.h"
#include "script/npc/member_soldier.h"
#include "script/script_manager.h"
#include "script/waypoint_path.h"
#include "world/core.h"
#include "world/game_object.h"
#include "world/world_services.h"

namespace {

struct GoalLevel {
  std::vector<std::unique_ptr<CGameObject>> units;
  std::vector<CAISoldier*> soldiers;
  std::vector<std::unique_ptr<CCore>> cores;
  std::vector<CMemberSoldier*> members;

  GoalLevel() {
    CScriptManager& scripts = CScriptManager::Get();
    scripts.ResetLevelData();
    CGroupManager::Get().Reset();
    CAIActionManager::Get().ResetForLevel();
    CWaypointPath beat;
    beat.name_hash = CrcStringConst("bench_beat");
    for (int i = 0; i < 4; ++i)
      beat.waypoints.push_back(CWaypoint{Vector3{float(i % 2) * 6.0f, 0.0f, float(i / 2) * 6.0f}, Vector3{1, 0, 0}, 0});
    scripts.AddPath(std::move(beat));
    std::vector<CCore*> group;
    for (uint32_t i = 0; i < 20; ++i) {
      units.push_back(std::make_unique<CGameObject>());
      units.back()->SetPosition(Vector3{float(i % 5) * 2.0f, 0.0f, float(i / 5) * 2.0f});
      auto* soldier = static_cast<CAISoldier*>(CAISoldier::Create());
      soldier->SetUnit(units.back().get());
      soldier->name_hash = 5000 + i;
      soldiers.push_back(soldier);
      cores.push_back(std::make_unique<CCore>(5000 + i, soldier));
      CCore* core = cores.back().get();
      core->control_kind = 2;
      core->spawn_state = kCoreInWorld;
      core->script_kind = CrcStringConst("CMemberSoldier");
      soldier->core = core;
      CSpawnManager::Get().AddCore(core);
      CSpawnManager::Get().live_actors.push_back(soldier);
      core->CreateScript(core->entity_id);
      members.push_back(dynamic_cast<CMemberSoldier*>(core->GetGroupMemberScript()));
      group.push_back(core);
    }
    CGroupManager::Get().CreateGroupAI(6000, group);
    COrderParams order;
    order.idle = CrcStringConst("Patrol");
    order.idlePath = CrcStringConst("bench_beat");
    for (const auto& core : cores) core->order = order;
  }
  ~GoalLevel() {
    CAIActionManager::Get().Teardown();
    CGroupManager::Get().Reset();
    CSpawnManager::Get().live_actors.clear();
    for (const auto& core : cores) {
      core->ReleaseScript();
      CSpawnManager::Get().RemoveCore(core.get());
    }
    CScriptManager::Get().ResetLevelData();
    for (CAISoldier* soldier : soldiers) DestroyClassTableObject(soldier);
  }
};

void BM_GoalTreeDecisionOfTwentyMembers(benchmark::State& state) {
  SetLogLevel(LogLevel::Off);
  CSerializable::ResetIds();
  CSerializable::SetIdsOn(true);
  {
    GoalLevel level;
    for (auto _ : state) {
      for (CMemberSoldier* member : level.members)
        if (member != nullptr) member->UpdateGoal();
      CScriptManager::Get().RemoveCancelledCallbacks();
      CAIActionManager::Get().Step();
    }
    state.SetItemsProcessed(state.iterations() * 20);
  }
  SetLogLevel(LogLevel::Info);
}
BENCHMARK(BM_GoalTreeDecisionOfTwentyMembers);

}  // namespace
