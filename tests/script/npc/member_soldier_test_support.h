#pragma once
// A fixture for the member soldiers' tests: an empty level with its group
// manager and AI action table reset, the generators cleared, and spawned
// soldiers whose scripts are member kinds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/actions/ai_action_manager.h"
#include "core/time/game_random.h"
#include "script/npc/group_manager.h"
#include "script/npc/member_soldier.h"
#include "script/npc/unit_script_test_support.h"
#include "script/pending_callbacks.h"
#include "script/script_manager.h"
#include "script/waypoint_path.h"

class MemberSoldierFixture : public UnitScriptTest {
 protected:
  void SetUp() override {
    UnitScriptTest::SetUp();
    CGroupManager::Get().Reset();
    ASSERT_TRUE(CAIActionManager::Get().ResetForLevel());
    CGameRandom::Get().ClearGenerators();
  }
  void TearDown() override {
    CSpawnManager::Get().live_actors.clear();
    CAIActionManager::Get().Teardown();
    CGroupManager::Get().Reset();
    CGameRandom::Get().ClearGenerators();
    UnitScriptTest::TearDown();
  }
  // Whether the callback waits, not cancelled, for the script.
  static bool IsPending(const CScript* script, uint32_t callback) {
    CScriptManager& scripts = CScriptManager::Get();
    for (const CPendingCallback* p = scripts.NextPendingCallbackOf(nullptr, script); p != nullptr;
         p = scripts.NextPendingCallbackOf(p, script))
      if (p->cancelled == 0 && p->bound.GetHash() == callback) return true;
    return false;
  }
  // How many callbacks wait, not cancelled, for the script.
  static int PendingOf(const CScript* script) { return PendingCallbacksOf(script); }
  // A spawned soldier at the point whose script is a plain member soldier.
  CMemberSoldier* Member(const char* name, const Vector3& at) { return MemberOfKind(name, "CMemberSoldier", at); }
  // A waypoint path of the level, its points facing +x.
  static void AddPath(const char* name, const std::vector<Vector3>& points) {
    CWaypointPath path;
    path.name_hash = CrcString(0, name);
    for (const Vector3& point : points) path.waypoints.push_back(CWaypoint{point, Vector3{1.0f, 0.0f, 0.0f}, 0});
    CScriptManager::Get().AddPath(std::move(path));
  }
  // A spawned soldier at the point whose script is of the kind (its
  // script-type name); his AI soldier carries his name's hash.
  CMemberSoldier* MemberOfKind(const char* name, const char* kind, const Vector3& at) {
    CCore* core = AddUnit(name, kind);
    core->GetAIActor()->core = core;
    core->GetAIActor()->name_hash = core->entity_id;
    units_.back()->SetPosition(at);
    CSpawnManager::Get().live_actors.push_back(core->GetAIActor());
    return dynamic_cast<CMemberSoldier*>(core->GetGroupMemberScript());
  }
};

// The names of a goal's children, in their order.
inline std::vector<std::string> ChildNames(const CMemberGoal& goal) {
  std::vector<std::string> names;
  for (const CMemberGoal* child : goal.Children()) names.emplace_back(child->Name());
  return names;
}
