// The NPC script, the NPC behaviour and the vehicle behaviour: how units are
// handed from their own AI to a behaviour and back.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/debug/log.h"
#include "ai/ai_soldier.h"
#include "script/actions/vehicle_script.h"
#include "script/npc/group_member_ranks.h"
#include "script/npc/group_member_script.h"
#include "script/npc/unit_script_test_support.h"

namespace {

class HandOverTest : public UnitScriptTest {
 protected:
  CNPCScript* NPC(CCore* core) { return static_cast<CNPCScript*>(core->script); }
  static const CScriptCallback* Callback(uint32_t hash) { return CScriptManager::FindCallback(hash); }
};

// A script that records its AI hooks.
class HookedNPC : public CNPCScript {
 public:
  void OnAISuspended() override { events.push_back("suspended"); }
  void OnAIResumed() override { events.push_back("resumed"); }
  bool OnActivated() override {
    events.push_back("activated");
    return true;
  }
  std::vector<std::string> events;
};

TEST_F(HandOverTest, ActivateMarksAnActorWithoutATeamAndSkipsWithoutAnActor) {
  CCore* core = AddUnit("loner", "CNPCScript");
  core->ai_actor->actor_flags |= kActorFlag17;
  NPC(core)->Activate(true);
  EXPECT_EQ(core->ai_actor->actor_flags & (kActorOnItsOwn | kActorFlag17), kActorOnItsOwn);
  // Without an actor only OnActivated runs.
  auto* alone = new HookedNPC();
  alone->Init(CScriptCreationRecord{CrcStringConst("alone"), nullptr, 1});
  alone->SetEnabled(true);
  EXPECT_EQ(alone->events, std::vector<std::string>{"activated"});
  alone->ReleaseByOwner();
}

TEST_F(HandOverTest, AttachBehaviorReleasesThePreviousAndSuspendsOrResumes) {
  CCore* core = AddUnit("driven", nullptr);
  auto* script = new HookedNPC();
  script->Init(CScriptCreationRecord{core->entity_id, core->ai_actor, 1});
  core->script = script;
  script->AttachBehavior(nullptr);
  EXPECT_EQ(script->events, std::vector<std::string>{"resumed"});
  auto* first = NewBehaviour<CountingBehavior>("first");
  auto* second = NewBehaviour<CountingNPCBehavior>("second");
  script->SetBehavior(first);
  script->events.clear();
  script->AttachBehavior(second);
  EXPECT_EQ(first->releases, 1);
  EXPECT_EQ(second->UnitCore(), core);
  EXPECT_EQ(script->GetBehavior(), nullptr);  // the caller records it
  EXPECT_EQ(script->events, std::vector<std::string>{"suspended"});
}

TEST_F(HandOverTest, AnNPCBehaviourTakesASpawnedUnitOverOnItsFirstCallback) {
  CCore* core = AddUnit("guard", "CNPCScript");
  auto* b = NewBehaviour<CountingNPCBehavior>("take_guard");
  b->Param("Unit", "guard");
  b->Param("Invincible", "1");
  EXPECT_EQ(b->UnitCore(), core);
  b->SetEnabled(true);
  for (int i = 0; i < 3; ++i) Step();
  EXPECT_TRUE(b->TookOver());
  EXPECT_EQ(b->activations, 1);
  EXPECT_EQ(NPC(core)->GetBehavior(), b);
  EXPECT_TRUE(NPC(core)->IsEnabled());
  EXPECT_EQ(core->spawning, 0);  // no spawn was asked for

  // A second behaviour on the same unit: the first lets go first.
  auto* next = NewBehaviour<CountingNPCBehavior>("take_guard_again");
  next->Param("Unit", "guard");
  next->SetEnabled(true);
  b->Restart();  // the first waits again on the unit's readiness
  ASSERT_NE(CScriptManager::Get().FindPendingCallback(b, Callback(CNPCBehavior::kActivateCallback), false),
            nullptr);
  next->Activate(true);
  EXPECT_EQ(NPC(core)->GetBehavior(), next);
  EXPECT_FALSE(b->IsEnabled());
  EXPECT_EQ(CScriptManager::Get().FindPendingCallback(b, Callback(CNPCBehavior::kActivateCallback), false),
            nullptr);
}

// A core whose unit, when it spawns, is the soldier it was made with.
class ReserveCore : public CCore {
 public:
  ReserveCore(uint32_t name, CAIActor* soldier) : CCore(name, soldier), soldier_(soldier) {}
  CAIActor* CreateUnit() override {
    ai_actor = soldier_;
    return soldier_;
  }
  void DespawnUnit() override {
    ai_actor = nullptr;
    spawn_state = kCoreIdle;
  }

 private:
  CAIActor* soldier_;
};

TEST_F(HandOverTest, AnNPCBehaviourSpawnsAMissingUnitAndHandsItBackWhenDeactivated) {
  CCore* core = AddUnit<ReserveCore>("reserve", "CNPCScript");
  core->spawn_count = 0;
  core->spawn_state = kCoreIdle;
  core->ai_actor = nullptr;  // not spawned: no AI soldier yet
  core->SetPosition(Vector3{3.0f, 0.0f, -2.0f});
  CSpawnManager& spawns = CSpawnManager::Get();
  auto* b = NewBehaviour<CountingNPCBehavior>("take_reserve");
  b->Param("Unit", "reserve");
  b->SetEnabled(true);
  // The activation asks for the spawn: the unit comes in where the core is
  // placed, and the core-active trigger then lets the activation run.
  for (int i = 0; i < 3; ++i) Step();
  EXPECT_EQ(core->spawn_state, kCoreInWorld);
  EXPECT_EQ(core->spawn_count, 1u);
  EXPECT_EQ(core->spawning, 0);
  CAIActor* unit = core->ai_actor;
  ASSERT_NE(unit, nullptr);
  EXPECT_EQ(std::count(spawns.live_actors.begin(), spawns.live_actors.end(), unit), 1);
  EXPECT_TRUE(b->TookOver());
  EXPECT_EQ(NPC(core)->GetBehavior(), b);
  // A second spawn start for a core in the world changes nothing.
  SendSpawnStartEvent(core);
  EXPECT_EQ(core->spawn_count, 1u);

  // Deactivated on a spawned unit: the core goes back to the spawn manager
  // (queued once to leave the world) and the script is not enabled.
  NPC(core)->SetEnabled(false);
  b->Activate(false);
  b->Activate(false);
  EXPECT_EQ(std::count(spawns.despawn_now.begin(), spawns.despawn_now.end(), core), 1);
  EXPECT_FALSE(NPC(core)->IsEnabled());
  spawns.UpdateDespawns(0.1f);
  EXPECT_EQ(core->spawn_state, kCoreIdle);
  EXPECT_TRUE(spawns.despawn_now.empty());
  EXPECT_EQ(std::count(spawns.live_actors.begin(), spawns.live_actors.end(), unit), 0);
}

TEST_F(HandOverTest, AMembersAIStateIsHeldOnlyWhileDrivenAndAHeldMemberIsNotReady) {
  CCore* core = AddUnit("member", "CGroupMemberScript");
  auto* member = core->GetGroupMemberScript();
  ASSERT_NE(member, nullptr);
  auto* soldier = static_cast<CAISoldier*>(core->ai_actor);
  soldier->core = core;
  EXPECT_EQ(member->GetAIState(), CGroupMemberScript::kAIStateNormal);
  EXPECT_TRUE(soldier->IsUnitReady());
  // Its own AI runs (mode 1): no hold.
  EXPECT_FALSE(member->SetState(CGroupMemberScript::kAIStateHeld));
  EXPECT_TRUE(member->SetState(CGroupMemberScript::kAIStateNormal));  // the state it has
  ASSERT_TRUE(member->SetControlMode(kControlDriven));
  EXPECT_TRUE(member->SetState(CGroupMemberScript::kAIStateHeld));
  EXPECT_FALSE(soldier->IsUnitReady());
  EXPECT_TRUE(member->SetState(CGroupMemberScript::kAIStateHeld));
  // A held member is not set back to normal this way.
  EXPECT_FALSE(member->SetState(CGroupMemberScript::kAIStateNormal));
  EXPECT_EQ(member->GetAIState(), CGroupMemberScript::kAIStateHeld);
  // A unit whose script is no group-member script, or that has none, is
  // never ready.
  for (CCore* other : {AddUnit("plain"), AddUnit("bare", nullptr)}) {
    auto* unit = static_cast<CAISoldier*>(other->ai_actor);
    unit->core = other;
    EXPECT_FALSE(unit->IsUnitReady());
  }
  // A player's soldier (script kind "Player") is given his member script
  // of that kind, which never holds a script command: he is ready. The same
  // kind on a vehicle's core is not.
  for (uint32_t control : {kCoreControlSoldier, kCoreControlVehicle}) {
    CCore* player = AddUnit(control == kCoreControlSoldier ? "player" : "player_truck", "Player", control);
    ASSERT_EQ(player->script_kind, kPlayerScriptKind);
    if (control == kCoreControlSoldier) {
      ASSERT_NE(player->GetGroupMemberScript(), nullptr);
      EXPECT_EQ(player->GetGroupMemberScript()->GetClassIndex(), CMemberPlayer::ClassIndex());
    }
    auto* unit = static_cast<CAISoldier*>(player->ai_actor);
    unit->core = player;
    EXPECT_EQ(unit->IsUnitReady(), control == kCoreControlSoldier);
  }
}

TEST_F(HandOverTest, AUnitWithoutAScriptOrANameWithoutACoreIsNothingToTakeOver) {
  CCore* vehicle = AddUnit("truck", nullptr, 3);
  auto* b = NewBehaviour<CountingNPCBehavior>("take_truck");
  b->Param("Unit", "truck");
  b->Activate(true);
  EXPECT_EQ(b->UnitCore(), vehicle);
  // No name: enabled, never activated, and a restart schedules nothing.
  auto* nobody = NewBehaviour<CountingNPCBehavior>("take_nobody");
  nobody->Param("Unit", "nobody");
  nobody->SetEnabled(true);
  nobody->Restart();
  for (int i = 0; i < 3; ++i) Step();
  EXPECT_EQ(nobody->activations, 0);
  EXPECT_EQ(
      CScriptManager::Get().FindPendingCallback(nobody, Callback(CNPCBehavior::kActivateCallback), true),
      nullptr);
}

TEST_F(HandOverTest, OnRecreateWaitsWhileEnabledAndStartScriptByIdStartsByKind) {
  auto* b = NewBehaviour<CountingNPCBehavior>("react");
  b->SetEnabled(true);
  EXPECT_TRUE(b->OnRecreate());
  b->SetEnabled(false);
  EXPECT_FALSE(b->OnRecreate());

  auto* other = NewBehaviour<CountingBehavior>("other");
  TestScript* plain = NewScript("plain");
  EXPECT_FALSE(StartScriptById(-1));
  EXPECT_FALSE(StartScriptById(9999));
  EXPECT_TRUE(StartScriptById(other->ScriptId()));
  EXPECT_TRUE(other->IsEnabled());
  EXPECT_FALSE(StartScriptById(plain->ScriptId()));
  EXPECT_EQ(plain->activations, std::vector<bool>{true});
}

class VehicleTest : public HandOverTest {
 protected:
  void SetUp() override {
    HandOverTest::SetUp();
    truck_ = AddUnit("truck", nullptr, 3);
    script_ = new CVehicleScript();
    script_->Init(CScriptCreationRecord{truck_->entity_id, truck_->ai_actor, 1});
    truck_->script = script_;
  }
  CCore* truck_ = nullptr;
  CVehicleScript* script_ = nullptr;
};

TEST_F(VehicleTest, ASecondVehicleBehaviourReleasesTheFirstAndDeactivatingKeepsTheController) {
  auto* first = NewBehaviour<CountingVehicleBehavior>("drive");
  first->Param("Unit", "truck");
  first->Activate(true);
  EXPECT_TRUE(first->TookOver());
  EXPECT_EQ(script_->GetController(), first);
  EXPECT_EQ(script_->GetControlMode(), kControlDriven);
  EXPECT_TRUE(script_->IsEnabled());
  const CScriptCallback* down = Callback(CBehaviorVehicle::kOnDownCallbackCallback);
  EXPECT_NE(CScriptManager::Get().FindPendingCallback(first, down, false), nullptr);

  auto* second = NewBehaviour<CountingVehicleBehavior>("drive_on");
  second->Param("Unit", "truck");
  second->Activate(true);
  EXPECT_EQ(script_->GetController(), second);
  EXPECT_EQ(CScriptManager::Get().FindPendingCallback(first, down, false), nullptr);

  second->Activate(false);
  EXPECT_FALSE(script_->IsEnabled());
  EXPECT_EQ(script_->GetController(), second);
  // Restart takes it over again.
  second->Restart();
  EXPECT_TRUE(second->IsActivated());
  EXPECT_TRUE(script_->IsEnabled());
}

TEST_F(VehicleTest, TheDownCallbackReleasesOnceAndIsDropped) {
  auto* b = NewBehaviour<CountingVehicleBehavior>("drive");
  b->Param("Unit", "truck");
  b->Activate(true);
  static_cast<CAISoldier*>(truck_->ai_actor)->down = true;
  for (int i = 0; i < 4; ++i) Step();
  EXPECT_EQ(b->downs, 1);
  EXPECT_EQ(
      CScriptManager::Get().FindPendingCallback(b, Callback(CBehaviorVehicle::kOnDownCallbackCallback), true),
      nullptr);
}

TEST_F(VehicleTest, HandOverToScriptTakesOnlyVehicleBehaviours) {
  auto* b = NewBehaviour<CountingVehicleBehavior>("replay");
  b->Param("Unit", "truck");
  b->Activate(true);
  TestScript* plain = NewScript("plain");
  // A behaviour of another kind cannot drive a vehicle: refused, logged.
  auto* other = NewBehaviour<CountingBehavior>("not_a_driver");
  auto* next = NewBehaviour<CountingVehicleBehavior>("after_replay");
  EXPECT_FALSE(b->HandOverToScript(-1));
  EXPECT_FALSE(b->HandOverToScript(plain->ScriptId()));
  EXPECT_FALSE(b->HandOverToScript(other->ScriptId()));
  EXPECT_FALSE(other->IsEnabled());
  EXPECT_EQ(script_->GetController(), b);
  EXPECT_TRUE(b->HandOverToScript(next->ScriptId()));
  EXPECT_EQ(script_->GetController(), next);
  EXPECT_TRUE(next->IsEnabled());
  // A behaviour without a vehicle has nothing to hand over.
  auto* lost = NewBehaviour<CountingVehicleBehavior>("lost");
  EXPECT_FALSE(lost->HandOverToScript(next->ScriptId()));
}

}  // namespace
