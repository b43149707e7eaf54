// The vehicle script and the vehicle behaviours on a turreted vehicle of the
// test's own: auto-fire's standing rules and quiet time, the shot counts of
// FireAtPoint, the path cycle of the static hold, the armoured vehicle's
// sweep, engagement and stun, and the control switches.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ai/actions/ai_action_manager.h"
#include "ai/actions/unit_actions.h"
#include "ai/ai_manager.h"
#include "ai/ai_vehicle.h"
#include "core/math/matrix_ops.h"
#include "core/serial/bit_buffer.h"
#include "core/time/clock.h"
#include "foundation/class_table.h"
#include "physics/vehicle.h"
#include "physics/vehicle_weapon_reload.h"
#include "render/scene_node.h"
#include "script/actions/vehicle_behaviours.h"
#include "script/actions/vehicle_script.h"
#include "script/actions/vehicle_switches.h"
#include "script/npc/unit_script_test_support.h"
#include "script/script_callback.h"
#include "world/mounted_weapon.h"
#include "world/weapon_record.h"

namespace {

class VehicleBehaviourTest : public UnitScriptTest {
 protected:
  void SetUp() override {
    UnitScriptTest::SetUp();
    CClock::GetGameClock().Init(0);
    g_vehicleWeaponTuning = VehicleWeaponTuning{};
    TakeScriptLoadFault();  // a refusal an earlier test left is not this test's
    vehicle_ = new CVehicle;
    auto* turret = new VornObject(CrcStringConst("Turret"));
    turret->AttachTo(vehicle_);
    turret->Release();
    auto* gun = new VornObject(CrcStringConst("BMP_Cannon"));
    gun->AttachTo(turret);
    gun->Release();
    Mat4Copy(&vehicle_->Local(), Mat4Identity());
    vehicle_->UpdateWorldMatrix(true);
    vehicle_->SetUpTurret(1.0f);
    actor_ = CAIVehicle::CreateNamed(CrcStringConst("apc"));
    actor_->SetUnit(vehicle_);
    cores_.push_back(std::make_unique<CCore>(CrcStringConst("apc"), actor_));
    core_ = cores_.back().get();
    core_->control_kind = 3;
    core_->spawn_state = CCore::kSpawned;
    CSpawnManager::Get().AddCore(core_);
    script_ = new CVehicleScript();
    script_->Init(CScriptCreationRecord{core_->entity_id, actor_, 1});
    core_->script = script_;
  }
  void TearDown() override {
    UnitScriptTest::TearDown();
    CAIActionManager::Get().Teardown();
    DestroyClassTableObject(actor_);
    vehicle_->Release();
    CClock::GetGameClock().Init(0);
  }
  static const CScriptCallback* Callback(uint32_t hash) { return CScriptManager::FindCallback(hash); }
  // The pending records of the script bound to the callback.
  static int Pending(const CScript* script, uint32_t hash) {
    int count = 0;
    const CScriptManager& manager = CScriptManager::Get();
    for (const CPendingCallback* p = manager.NextPendingCallbackOf(nullptr, script); p != nullptr;
         p = manager.NextPendingCallbackOf(p, script))
      if (p->cancelled == 0 && p->bound.IsSame(script, Callback(hash))) ++count;
    return count;
  }
  CAIVehiclePointFireAction* LastFire() const {
    return static_cast<CAIVehiclePointFireAction*>(actor_->FindVehicleFireAction());
  }
  static void At(float seconds) { CClock::GetGameClock().Init(static_cast<uint32_t>(seconds * 1000.0f)); }

  CVehicle* vehicle_ = nullptr;
  CAIVehicle* actor_ = nullptr;
  CCore* core_ = nullptr;
  CVehicleScript* script_ = nullptr;
};

TEST_F(VehicleBehaviourTest, TogglingTheScriptKeepsOneSetOfAutoFireRulesAndHidesTheVehicleWhileDisabled) {
  ASSERT_NE(vehicle_->TurretWeapon(CVehicleScript::kMachineGun), nullptr);
  EXPECT_EQ(script_->GetControlMode(), kControlOwnAI);
  for (bool enabled : {true, false, true, false, true}) {
    script_->SetEnabled(enabled);
    EXPECT_EQ(vehicle_->IsHidden(), !enabled);
    EXPECT_TRUE(script_->AutoFireArmed());
    // One of each rule however often the script was toggled.
    EXPECT_EQ(Pending(script_, CVehicleScript::kOnAutoFireCallback), 1);
    EXPECT_EQ(Pending(script_, CVehicleScript::kOnResetAutoFireCallback), 1);
    EXPECT_EQ(Pending(script_, CVehicleScript::kOnKillAutoFireCallback), 1);
  }
  // Mode 2 drops the rules; mode 1 brings one set back.
  ASSERT_TRUE(script_->SetControlMode(kControlDriven));
  EXPECT_EQ(Pending(script_, CVehicleScript::kOnAutoFireCallback), 0);
  ASSERT_TRUE(script_->SetControlMode(kControlOwnAI));
  EXPECT_EQ(Pending(script_, CVehicleScript::kOnAutoFireCallback), 1);
}

TEST_F(VehicleBehaviourTest, AutoFireWaitsStrictlyMoreThanFiveQuietSecondsAndNeverInModeTwo) {
  script_->SetEnabled(true);
  At(0.0f);
  script_->OnResetAutoFire();
  EXPECT_EQ(script_->QuietStart(), 0.0f);
  struct Case {
    float at;
    uint32_t requests;
  } cases[] = {{2.0f, 0}, {5.0f, 0}, {5.1f, 1}};
  for (const Case& c : cases) {
    At(c.at);
    if (c.at == 5.0f) {
      ASSERT_EQ(CClock::GetGameClock().GetTotalSeconds(), 5.0f);  // exactly the quiet time
    }
    EXPECT_TRUE(script_->OnAutoFire());
    EXPECT_EQ(script_->fire_requests, c.requests) << c.at;
  }
  // The auto-fire action: a tracking machine-gun action without a shot limit.
  CAIVehiclePointFireAction* fire = LastFire();
  ASSERT_NE(fire, nullptr);
  EXPECT_EQ(fire->GetRequest().value1, 1u);
  EXPECT_EQ(fire->GetRequest().value2, 0u);
  EXPECT_TRUE(fire->GetRequest().flag1);
  EXPECT_FALSE(fire->GetRequest().flag2);
  EXPECT_FLOAT_EQ(fire->GetRequest().floats[1], 0.3f);
  // Losing the threat ends it and restarts the quiet time.
  At(16.0f);
  script_->OnKillAutoFire();
  EXPECT_TRUE(fire->IsFinished());
  EXPECT_FLOAT_EQ(script_->QuietStart(), 16.0f);
  // A behaviour controls the vehicle: nothing fires however long it waits.
  ASSERT_TRUE(script_->SetControlMode(kControlDriven));
  At(60.0f);
  script_->OnAutoFire();
  EXPECT_EQ(script_->fire_requests, 1u);
}

TEST_F(VehicleBehaviourTest, FireAtPointShotCountsFollowTheWeapon) {
  struct Case {
    int weapon;
    int32_t asked;
    uint32_t expected;
  } cases[] = {
      {CVehicleScript::kCannon, 7, 1},        // the light cannon fires once
      {CVehicleScript::kMachineGun, 7, 7},    // the machine gun keeps the count
      {CVehicleScript::kMachineGun, 0, 0},    // 0: until finished
      {CVehicleScript::kSmokeLauncher, 9, 4},  // one shell from each of the four tubes (the burst is 5)
      {CVehicleScript::kSmokeLauncher, 0, 4},
  };
  for (const Case& c : cases) {
    CAIActionHandle handle;
    EXPECT_TRUE(script_->FireAtPoint(Vector3{20.0f, 0.0f, 0.0f}, nullptr, c.asked, c.weapon, false, &handle, true));
    CAIAction* action = CAIActionManager::Get().Find(handle);
    ASSERT_NE(action, nullptr) << c.weapon;
    const auto* fire = static_cast<CAIVehiclePointFireAction*>(action);
    EXPECT_EQ(fire->GetRequest().value2, c.expected) << c.weapon;
    EXPECT_FALSE(fire->GetRequest().float5_given);
  }
  // The cannon's count follows its weapon id: five rounds for the heavy
  // cannon (34), one for the light one (35), the asked count for any other.
  CMountedWeapon* cannon = vehicle_->TurretWeapon(CVehicleScript::kCannon);
  ASSERT_NE(cannon, nullptr);
  const int32_t own_id = cannon->weaponId;
  const struct {
    int32_t weapon_id;
    int32_t asked;
    uint32_t expected;
  } cannons[] = {{34, 2, 5}, {34, 0, 5}, {35, 9, 1}, {36, 3, 3}};
  for (const auto& c : cannons) {
    cannon->weaponId = c.weapon_id;
    CAIActionHandle handle;
    EXPECT_TRUE(script_->FireAtPoint(Vector3{20.0f, 0.0f, 0.0f}, nullptr, c.asked, CVehicleScript::kCannon, false,
                                     &handle, true));
    const auto* fire = static_cast<CAIVehiclePointFireAction*>(CAIActionManager::Get().Find(handle));
    ASSERT_NE(fire, nullptr) << c.weapon_id;
    EXPECT_EQ(fire->GetRequest().value2, c.expected) << "weapon id " << c.weapon_id << ", asked " << c.asked;
  }
  cannon->weaponId = own_id;
  // A target beyond the ray's 100 m is aimed at 100 m along the line.
  CAIActionHandle handle;
  const float cone = 0.5f;
  script_->FireAtPoint(Vector3{500.0f, 2.0f, 0.0f}, &cone, 0, CVehicleScript::kMachineGun, false, &handle, false);
  const auto* far = static_cast<CAIVehiclePointFireAction*>(CAIActionManager::Get().Find(handle));
  ASSERT_NE(far, nullptr);
  EXPECT_NEAR(far->GetRequest().aim_point.x, 100.0f, 0.01f);
  EXPECT_TRUE(far->GetRequest().float5_given);
  EXPECT_FLOAT_EQ(far->GetRequest().float5, 0.5f);
}

TEST_F(VehicleBehaviourTest, TheStaticHoldCyclesThePathsPointsAndAnEmptyPathFiresNothing) {
  std::vector<uint8_t> bytes;
  auto* hold = LoadBehaviourRecord<CVehStatic>("[CVehStaticDescriptor]", "hold",
                                               {"Unit = apc", "Target = lane", "CeaseFire = -3", "UseCannon = 2"});
  ASSERT_NE(hold, nullptr);
  CWaypointPath lane;
  lane.name_hash = CrcStringConst("lane");
  for (float x : {0.0f, 5.0f, 10.0f}) {
    CWaypoint point;
    point.position = Vector3{x, 0.0f, 4.0f};
    lane.waypoints.push_back(point);
  }
  lane.links.resize(3);
  CScriptManager::Get().AddPath(std::move(lane));
  hold->Activate(true);
  EXPECT_EQ(script_->GetController(), hold);
  EXPECT_EQ(script_->GetControlMode(), kControlDriven);
  const int expected[] = {1, 2, 0, 1};
  for (int index : expected) {
    hold->OnFireAtNextPoint();
    EXPECT_EQ(hold->PointIndex(), index);
    EXPECT_EQ(Pending(hold, CVehStatic::kOnFireAtNextPointCallback), 1);
  }
  EXPECT_EQ(script_->fire_requests, 4u);
  // "CeaseFire" -3 is off and "UseCannon" 2 is on: the cannon was fired.
  EXPECT_NE(hold->DescribeState().find("cease fire off, cannon on"), std::string::npos) << hold->DescribeState();

  auto* empty = LoadBehaviourRecord<CVehStatic>("[CVehStaticDescriptor]", "empty", {"Unit = apc", "Target = nothing"});
  ASSERT_NE(empty, nullptr);
  CWaypointPath none;
  none.name_hash = CrcStringConst("nothing");
  CScriptManager::Get().AddPath(std::move(none));
  empty->Activate(true);
  const uint32_t before = script_->fire_requests;
  EXPECT_FALSE(empty->OnFireAtNextPoint());
  EXPECT_EQ(script_->fire_requests, before);
  EXPECT_EQ(empty->PointIndex(), 0);
}

TEST_F(VehicleBehaviourTest, TheArmouredVehicleSweepsIsStunnedAndRecovers) {
  auto* bmp = LoadBehaviourRecord<CVehBMP>("[CVehicleBMPDescriptor]", "bmp", {"Unit = apc", "DownTime = 5"});
  ASSERT_NE(bmp, nullptr);
  EXPECT_FLOAT_EQ(bmp->FovDot(), -1.0f);
  bmp->Activate(true);
  EXPECT_EQ(bmp->CurrentState(), CVehBMP::State::kSweeping);
  EXPECT_EQ(actor_->view_cone, -1.0f);
  EXPECT_EQ(Pending(bmp, CVehBMP::kOnSeeSoldiersCallback), 1);
  EXPECT_EQ(Pending(bmp, CVehBMP::kOnRotateTurretCallback), 1);
  EXPECT_EQ(Pending(bmp, CVehBMP::kOnExplosionCallback), 1);
  // The sweep turns the turret to a heading of its own and stays scheduled.
  EXPECT_TRUE(bmp->OnRotateTurret());
  EXPECT_EQ(bmp->sweeps, 1u);
  EXPECT_NE(vehicle_->target_yaw, 0.0f);
  // Without a primary target the engagement only watches for the threat to go.
  EXPECT_FALSE(bmp->OnSeeSoldiers());
  EXPECT_EQ(Pending(bmp, CVehBMP::kOnDontSeeSoldiersCallback), 1);
  EXPECT_EQ(Pending(bmp, CVehBMP::kOnRotateTurretCallback), 0);
  // An explosion cancels everything and waits for the stun timer.
  EXPECT_FALSE(bmp->OnExplosion());
  EXPECT_EQ(bmp->CurrentState(), CVehBMP::State::kStunned);
  EXPECT_EQ(Pending(bmp, CVehBMP::kOnDontSeeSoldiersCallback), 0);
  EXPECT_EQ(Pending(bmp, CVehBMP::kOnRecoverCallback), 1);
  EXPECT_FALSE(bmp->OnRecover());
  EXPECT_EQ(bmp->CurrentState(), CVehBMP::State::kSweeping);
  EXPECT_EQ(Pending(bmp, CVehBMP::kOnRotateTurretCallback), 1);
  EXPECT_EQ(Pending(bmp, CVehBMP::kOnExplosionCallback), 1);
  // While the turret turns the aim check stays scheduled; once it is on
  // its heading the cannon fires 4 s later.
  ASSERT_NE(vehicle_->turret_yaw, vehicle_->target_yaw);
  EXPECT_TRUE(bmp->OnAimed());
  vehicle_->turret_yaw = vehicle_->target_yaw;
  vehicle_->gun_elevation = vehicle_->target_elevation;
  EXPECT_FALSE(bmp->OnAimed());
  EXPECT_EQ(Pending(bmp, CVehBMP::kOnFireCallback), 1);
}

TEST_F(VehicleBehaviourTest, TheArmouredVehiclesAttackTriggersAreSavedWithAnEightBitCount) {
  auto* bmp = LoadBehaviourRecord<CVehBMP>("[CVehicleBMPDescriptor]", "bmp", {"Unit = apc"});
  ASSERT_NE(bmp, nullptr);
  AddTestManualTrigger("attack_a");
  bmp->AttackTriggers().push_back(CScriptManager::Get().GetTrigger(CrcStringConst("attack_a")));
  CBitBuffer buffer(4096);
  bmp->Serialize(buffer, 2);
  const uint32_t end = buffer.GetPosition();
  buffer.SetPosition(0);
  bmp->AttackTriggers().clear();
  bmp->Serialize(buffer, 3);
  EXPECT_EQ(buffer.GetPosition(), end);
  ASSERT_EQ(bmp->AttackTriggers().size(), 1u);
  EXPECT_FALSE(TakeScriptLoadFault());
  // A share cut short refuses the load and keeps nothing.
  CBitBuffer cut(4);
  cut.WriteBits(200, 8);
  cut.SetPosition(0);
  bmp->Serialize(cut, 3);
  EXPECT_TRUE(bmp->AttackTriggers().empty());
  EXPECT_TRUE(TakeScriptLoadFault());
}

TEST_F(VehicleBehaviourTest, TheSwitchesReadTheirKeysAndChangeHandsOnlyToVehicleBehaviours) {
  struct FlagCase {
    const char* value;
    bool disables;
  } flags[] = {{"1", true}, {"0", false}, {"2", false}};
  script_->SetEnabled(true);
  for (const FlagCase& c : flags) {
    auto* off = LoadBehaviourRecord<CVehicleDisableAutofire>("[CVehicleDisableAutofireDescriptor]", "off",
                                                             {"Unit = apc", std::string("Disable = ") + c.value});
    ASSERT_NE(off, nullptr);
    off->Activate(true);
    EXPECT_EQ(script_->AutoFireArmed(), !c.disables) << c.value;
    // It does not take the vehicle over.
    EXPECT_EQ(script_->GetController(), nullptr);
  }
  auto* turret = LoadBehaviourRecord<CVehicleSetTurret>("[CVehicleSetTurretDescriptor]", "turret",
                                                        {"Unit = apc", "Rotation = 90"});
  ASSERT_NE(turret, nullptr);
  EXPECT_FLOAT_EQ(turret->Rotation(), 1.5707964f);

  // The AI gets the vehicle back: no controller, mode 1.
  auto* back = LoadBehaviourRecord<CActivateGroupAIVehicle>("[CActivateGroupAIVehicleDescriptor]", "back",
                                                            {"Unit = apc"});
  ASSERT_NE(back, nullptr);
  back->Activate(true);
  EXPECT_EQ(script_->GetController(), nullptr);
  EXPECT_EQ(script_->GetControlMode(), kControlOwnAI);

  // A change to a plain behaviour is refused; to a vehicle behaviour it
  // hands over.
  NewBehaviour<CountingBehavior>("plain");
  auto* wrong = LoadBehaviourRecord<CVehicleChange>("[CVehicleChangeDescriptor]", "wrong",
                                                    {"Unit = apc", "NewScript = plain"});
  ASSERT_NE(wrong, nullptr);
  wrong->Activate(true);
  EXPECT_EQ(wrong->NewScriptId(), -1);
  EXPECT_FALSE(wrong->OnChange());
  EXPECT_EQ(script_->GetController(), nullptr);
  auto* next = LoadBehaviourRecord<CVehStatic>("[CVehStaticDescriptor]", "next", {"Unit = apc", "Target = ANY_THREAT"});
  ASSERT_NE(next, nullptr);
  auto* change = LoadBehaviourRecord<CVehicleChange>("[CVehicleChangeDescriptor]", "change",
                                                     {"Unit = apc", "NewScript = next", "ChangeDelay = 3"});
  ASSERT_NE(change, nullptr);
  change->Activate(true);
  EXPECT_FLOAT_EQ(change->ChangeDelay(), 3.0f);
  EXPECT_EQ(change->NewScriptId(), next->ScriptId());
  EXPECT_FALSE(change->OnChange());
  EXPECT_TRUE(next->IsEnabled());
  // The new behaviour's own activation takes the vehicle over.
  Step();
  Step();
  EXPECT_EQ(script_->GetController(), next);
  EXPECT_EQ(script_->GetControlMode(), kControlDriven);
}

TEST_F(VehicleBehaviourTest, TheDisabledWatchFollowsTheVehiclesDamageState) {
  AddTestManualTrigger("apc_down");
  CAIManager::Get().AddUnassignedUnit(vehicle_);
  auto* watch = LoadBehaviourRecord<CVehicleDisabled>("[CVehicleDisabledDescriptor]", "watch",
                                                      {"VehicleName = apc", "ManualTrigger = apc_down"});
  ASSERT_NE(watch, nullptr);
  watch->Activate(true);
  struct Case {
    uint32_t state;
    bool down;
  } cases[] = {{CVehicle::kStateAbandoned, true}, {CVehicle::kStateDestroyed, true}, {CVehicle::kStateActive, false}};
  for (const Case& c : cases) {
    vehicle_->state_word = c.state;
    EXPECT_TRUE(watch->OnUpdateVehicleDisabled());
    bool value = !c.down;
    ASSERT_TRUE(CManualTrigger::GetValueByName(CrcStringConst("apc_down"), value));
    EXPECT_EQ(value, c.down) << c.state;
  }
  CAIManager::Get().RemoveUnassignedUnit(vehicle_);
}

}  // namespace
