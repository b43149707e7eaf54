#pragma once
// Civilians on an empty level: the action table reset for the level, the
// groups cleared before the fixture frees their units, and civilians made
// with their own script, enabled and under their own AI.
#include "ai/actions/ai_action_manager.h"
#include "script/npc/civilian_script.h"
#include "script/npc/group_manager.h"
#include "script/npc/unit_script_test_support.h"

class CivilianScriptTest : public UnitScriptTest {
 protected:
  void SetUp() override {
    UnitScriptTest::SetUp();
    CAIActionManager::Get().ResetForLevel();
  }
  void TearDown() override {
    CAIActionManager::Get().Teardown();
    // The groups name the units the fixture is about to free, as the level's
    // groups do until its end.
    CGroupManager::Get().ClearLevel();
    UnitScriptTest::TearDown();
  }
  CCivilianScript* Civilian(const char* name) {
    CCore* core = AddUnit(name, "CCivilianScript", 1);
    core->ai_actor->core = core;
    auto* script = dynamic_cast<CCivilianScript*>(core->script);
    if (script == nullptr) return nullptr;
    script->SetEnabled(true);
    script->SetControlMode(kControlOwnAI);
    return script;
  }
};
