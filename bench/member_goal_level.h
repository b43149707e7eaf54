// A bare level of group soldiers for the goal-tree benchmarks: each member
// a spawned core in play whose "CMemberSoldier" script drives an AI soldier
// on a game object of his own, and the decision rounds the member's
// "UpdateGoal" callback makes, the action table taking its step between
// rounds.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "ai/actions/ai_action_manager.h"
#include "ai/ai_soldier.h"
#include "core/serial/serializable.h"
#include "core/text/crc_string.h"
#include "foundation/class_table.h"
#include "script/npc/group_manager.h"
#include "script/npc/member_soldier.h"
#include "script/script_manager.h"
#include "world/core.h"
#include "world/game_object.h"
#include "world/world_services.h"

struct BenchMemberLevel {
  std::vector<std::unique_ptr<CGameObject>> units;
  std::vector<CAISoldier*> soldiers;
  std::vector<std::unique_ptr<CCore>> cores;
  std::vector<CMemberSoldier*> members;

  BenchMemberLevel() {
    CScriptManager::Get().ResetLevelData();
    CGroupManager::Get().Reset();
    CAIActionManager::Get().ResetForLevel();
  }
  BenchMemberLevel(const BenchMemberLevel&) = delete;
  BenchMemberLevel& operator=(const BenchMemberLevel&) = delete;
  ~BenchMemberLevel() {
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

  // A member in play at the point, his soldier and core named by `id`.
  CCore* AddMember(uint32_t id, const Vector3& at) {
    units.push_back(std::make_unique<CGameObject>());
    units.back()->SetPosition(at);
    auto* soldier = static_cast<CAISoldier*>(CAISoldier::Create());
    soldier->SetUnit(units.back().get());
    soldier->name_hash = id;
    soldiers.push_back(soldier);
    cores.push_back(std::make_unique<CCore>(id, soldier));
    CCore* core = cores.back().get();
    core->control_kind = 2;
    core->spawn_state = kCoreInWorld;
    core->script_kind = CrcStringConst("CMemberSoldier");
    soldier->core = core;
    CSpawnManager::Get().AddCore(core);
    CSpawnManager::Get().live_actors.push_back(soldier);
    core->CreateScript(core->entity_id);
    members.push_back(dynamic_cast<CMemberSoldier*>(core->GetGroupMemberScript()));
    return core;
  }

  // One decision of every member a benchmark round.
  void RunDecisionRounds(benchmark::State& state) {
    for (auto _ : state) {
      for (CMemberSoldier* member : members)
        if (member != nullptr) member->UpdateGoal();
      CScriptManager::Get().RemoveCancelledCallbacks();
      CAIActionManager::Get().Step();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(members.size()));
  }
};
