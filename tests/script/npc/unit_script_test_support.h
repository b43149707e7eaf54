#pragma once
// Shared pieces of the unit-script tests: a fixture with an empty level
// whose units are built as the cores build them (a unit, its AI soldier and
// its core, spawned), and test-linked behaviours that count their work.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "ai/ai_soldier.h"
#include "rules/side_relations.h"
#include "script/level_triggers.h"
#include "script/npc/behaviour/behavior.h"
#include "script/npc/behaviour/behavior_vehicle.h"
#include "script/npc/behaviour/npc_behavior.h"
#include "script/npc/entity_script.h"
#include "script/npc/npc_script.h"
#include "script/script_test_support.h"
#include "world/core.h"
#include "world/game_object.h"
#include "world/world_services.h"

// A behaviour that counts its activations and can be made to re-arm.
class CountingBehavior : public CBehavior {
 public:
  bool OnActivate() override {
    ++activations;
    return true;
  }
  void ReleaseUnit() override { ++releases; }
  // Reads one parameter line "Key = value" as the loader does.
  void Param(const char* key, const char* value) { ReadParam(key, value); }
  int activations = 0;
  int releases = 0;
};

class CountingNPCBehavior : public CNPCBehavior {
 public:
  bool OnActivate() override {
    ++activations;
    return CNPCBehavior::OnActivate();
  }
  void Param(const char* key, const char* value) { ReadParam(key, value); }
  int activations = 0;
};

class CountingVehicleBehavior : public CBehaviorVehicle {
 public:
  void Param(const char* key, const char* value) { ReadParam(key, value); }
  bool OnDownCallback() override {
    ++downs;
    return CBehaviorVehicle::OnDownCallback();
  }
  int downs = 0;
};

class UnitScriptTest : public ScriptCoreTest {
 protected:
  void SetUp() override {
    ScriptCoreTest::SetUp();
    CSideRelations::Get().difficulty = 0;
    CScriptManager::Get().cheatFlag = 0;
  }
  void TearDown() override {
    // The owners let their scripts go before the level's end, as the spawn
    // manager's reset does.
    for (const auto& core : cores_) {
      core->ReleaseScript();
      CSpawnManager::Get().RemoveCore(core.get());
    }
    cores_.clear();
    CSideRelations::Get().difficulty = 0;
    ScriptCoreTest::TearDown();
    for (CAISoldier* soldier : soldiers_) DestroyActor(soldier);
    soldiers_.clear();
    units_.clear();
  }
  static void DestroyActor(CAISoldier* soldier);

  // A spawned unit of control kind `kind` with its AI soldier (and a script
  // of the type when one is named); the core is a `Core`.
  template <class Core = CCore>
  CCore* AddUnit(const char* name, const char* script_type = "SoldierScript", uint32_t kind = 2) {
    units_.push_back(std::make_unique<CGameObject>());
    auto* soldier = static_cast<CAISoldier*>(CAISoldier::Create());
    soldier->SetUnit(units_.back().get());
    soldiers_.push_back(soldier);
    cores_.push_back(std::make_unique<Core>(CrcString(0, name), soldier));
    CCore* core = cores_.back().get();
    core->control_kind = kind;
    core->spawn_state = CCore::kSpawned;
    core->spawn_count = 1;
    core->script_kind = script_type != nullptr ? CrcString(0, script_type) : 0;
    CSpawnManager::Get().AddCore(core);
    if (script_type != nullptr) core->CreateScript(core->entity_id);
    return core;
  }
  // A level's "Manual" record under `name`.
  static void AddManualRecord(uint32_t name, uint8_t initial = 0);

  std::vector<std::unique_ptr<CGameObject>> units_;
  std::vector<CAISoldier*> soldiers_;
  std::vector<std::unique_ptr<CCore>> cores_;
};

// A behaviour of the level, initialised as a descriptor's factory does.
template <class Behaviour>
Behaviour* NewBehaviour(const char* name, uint8_t enable = 0) {
  auto* behaviour = new Behaviour();
  behaviour->InitByHash(CrcString(0, name), enable);
  return behaviour;
}
