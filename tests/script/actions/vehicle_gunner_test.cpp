// The vehicle gunner on a vehicle of the test's own: the gun seats of each
// vehicle kind, the climb's done trigger named after the behaviour, the aim
// along the vehicle's nose, the instant mount, the bail on the exit trigger,
// and a gunner whose vehicle is gone.
#include <gtest/gtest.h>

#include <memory>

#include "ai/actions/ai_action_manager.h"
#include "ai/ai_vehicle.h"
#include "cinematics/vehicle_enter_exit_cinematic.h"
#include "core/math/matrix_ops.h"
#include "foundation/class_table.h"
#include "physics/vehicle.h"
#include "script/actions/vehicle_gunner.h"
#include "script/manual_trigger.h"
#include "script/npc/unit_script_test_support.h"
#include "script/script_callback.h"

namespace {

// Tests CVehicleGunner on two levels. The static helpers for seats, trigger name and aim point are
// called with plain values and need no level, while the fixture tests register a gunner unit, two
// manual triggers and, where wanted, a vehicle. Those tests configure the behaviour through
// ReadParam, then call OnActivate before Activate. Later steps such as OnManGun and OnBail are
// called directly instead of waiting for frames and triggers. Results are read from the
// behaviour's counters, the soldier's flag words and the script manager's pending callbacks.
TEST(VehicleGunnerTables, EachVehicleKindHasItsGunSeats) {
  const uint32_t getin = CrcStringConst("LOCATOR_GETIN_GUNNER");
  const uint32_t ground = CrcStringConst("ground_gunner_locator");
  const struct {
    uint32_t kind;
    // Both seats are 0 for a kind without a gun, as in the jeep, apc and zero rows.
    uint32_t climb_on;
    uint32_t bail_out;
  } cases[] = {
      {0x48C045C6u, getin, ground},
      {0xC244962Eu, getin, ground},
      {0x38006EDEu, getin, ground},
      {0x30D14768u, CrcStringConst("LB_ENTER_GUN"), CrcStringConst("LB_EXIT_GUN")},
      {CrcStringConst("jeep"), 0, 0},
      {CrcStringConst("apc"), 0, 0},
      {0, 0, 0},
  };
  // The two named kinds' hashes are those of their names.
  EXPECT_EQ(CrcStringConst("technical"), 0x48C045C6u);
  EXPECT_EQ(CrcStringConst("humvee"), 0x30D14768u);
  for (const auto& c : cases) {
    const CVehicleGunner::Locators locators = CVehicleGunner::LocatorsOfKind(c.kind);
    EXPECT_EQ(locators.climb_on, c.climb_on) << std::hex << c.kind;
    EXPECT_EQ(locators.bail_out, c.bail_out) << std::hex << c.kind;
  }
}

TEST(VehicleGunnerTables, TheDoneTriggerIsTheBehavioursNameContinuedOverDoneTrigger) {
  // The literal pins the hash itself, so a change in the hashing or in the suffix shows here even
  // if both sides of the next check moved together.
  EXPECT_EQ(CVehicleGunner::DoneTriggerName(CrcString(0, "Gunner1")), 0xAD1C5B69u);
  // The name's hash serves as the seed for hashing "DoneTrigger", which gives the same value as
  // hashing "Gunner1DoneTrigger" in one go.
  EXPECT_EQ(CVehicleGunner::DoneTriggerName(CrcString(0, "Gunner1")), CrcString(0, "Gunner1DoneTrigger"));
  // Differently named gunners must get different triggers, or one man's finished climb would
  // release the other's wait.
  EXPECT_NE(CVehicleGunner::DoneTriggerName(CrcString(0, "Gunner1")),
            CVehicleGunner::DoneTriggerName(CrcString(0, "Gunner2")));
}

TEST(VehicleGunnerTables, TheAimIsThreeMetresAlongTheNoseFromTheRaisedVehicle) {
  const struct {
    Vector3 position;
    Vector3 axis;
    Vector3 aim;
  } cases[] = {
      {{0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {3.0f, 2.0f, 0.0f}},
      {{-30.0f, 0.6f, -15.0f}, {0.0f, 0.0f, 1.0f}, {-30.0f, 2.6f, -12.0f}},
      {{4.0f, 1.0f, 2.0f}, {0.0f, 0.0f, -1.0f}, {4.0f, 3.0f, -1.0f}},
  };
  for (const auto& c : cases) {
    // The aim is position + 3 * axis, with 2 added to y. In the second row y goes from 0.6 to 2.6
    // and z from -15 to -12, while x stays at -30.
    const Vector3 aim = CVehicleGunner::AimPoint(c.position, c.axis);
    EXPECT_FLOAT_EQ(aim.x, c.aim.x);
    EXPECT_FLOAT_EQ(aim.y, c.aim.y);
    EXPECT_FLOAT_EQ(aim.z, c.aim.z);
  }
}

class VehicleGunnerTest : public UnitScriptTest {
 protected:
  // Both trigger records are added before any gunner is made, so "tech_hit" and "tech_out" can be
  // resolved when the behaviour asks for them.
  void SetUp() override {
    UnitScriptTest::SetUp();
    gunner_core_ = AddUnit("gunner");
    if (auto* script = dynamic_cast<CEntityScript*>(gunner_core_->GetScript())) script->SetControlMode(kControlOwnAI);
    AddManualRecord(kExit);
    AddManualRecord(kOut);
  }
  // The actor was given the vehicle through SetUnit, so it is destroyed before the fixture
  // releases its vehicle. Both pointers stay null in tests that never call AddVehicle, hence the
  // checks.
  void TearDown() override {
    UnitScriptTest::TearDown();
    CAIActionManager::Get().Teardown();
    if (actor_ != nullptr) DestroyClassTableObject(actor_);
    if (vehicle_ != nullptr) vehicle_->Release();
  }
  // The vehicle "tech" of the kind, facing +z.
  void AddVehicle(uint32_t kind) {
    vehicle_ = new CVehicle;
    vehicle_->SetModelHash(kind);
    Mat4Copy(&vehicle_->Local(), Mat4Identity());
    // The world matrix is derived from the local one, so this must follow the write to Local().
    vehicle_->UpdateWorldMatrix(true);
    actor_ = CAIVehicle::CreateNamed(kVehicle);
    actor_->SetUnit(vehicle_);
    // cores_ owns the core, while the spawn manager is handed a raw pointer. The core carries the
    // hash of "tech", the same name MakeGunner passes as the Vehicle parameter.
    cores_.push_back(std::make_unique<CCore>(kVehicle, actor_));
    CCore* core = cores_.back().get();
    core->control_kind = 3;
    core->spawn_state = CCore::kSpawned;
    CSpawnManager::Get().AddCore(core);
  }
  // Only EnterInstant varies between tests. A test can override another parameter by calling
  // ReadParam again before activation, since the later value replaces the earlier one.
  CVehicleGunner* MakeGunner(const char* enter_instant) {
    gunner_ = NewBehaviour<CVehicleGunner>("Gunner1");
    gunner_->ReadParam("Unit", "gunner");
    gunner_->ReadParam("Vehicle", "tech");
    gunner_->ReadParam("EnterInstant", enter_instant);
    gunner_->ReadParam("ExitTrigger", "tech_hit");
    gunner_->ReadParam("GottenOutTrigger", "tech_out");
    return gunner_;
  }
  // Counts the live waits of this gunner on one callback. The previous entry is passed back as the
  // cursor, starting from null, and cancelled entries are skipped because they can still be in the
  // list.
  int Pending(uint32_t hash) const {
    int count = 0;
    const CScriptManager& manager = CScriptManager::Get();
    const CScriptCallback* callback = CScriptManager::FindCallback(hash);
    for (const CPendingCallback* p = manager.NextPendingCallbackOf(nullptr, gunner_); p != nullptr;
         p = manager.NextPendingCallbackOf(p, gunner_))
      if (p->cancelled == 0 && p->bound.IsSame(gunner_, callback)) ++count;
    return count;
  }
  CAISoldier* Soldier() const { return static_cast<CAISoldier*>(gunner_core_->GetAISoldier()); }

  // These hashes must match the strings given in MakeGunner; renaming one side alone would break
  // the lookups.
  static constexpr uint32_t kVehicle = CrcStringConst("tech");
  static constexpr uint32_t kExit = CrcStringConst("tech_hit");
  static constexpr uint32_t kOut = CrcStringConst("tech_out");
  CCore* gunner_core_ = nullptr;
  CVehicleGunner* gunner_ = nullptr;
  CVehicle* vehicle_ = nullptr;
  CAIVehicle* actor_ = nullptr;
};

TEST_F(VehicleGunnerTest, OnlyTheValueOneEntersInstantly) {
  const struct {
    const char* value;
    bool instant;
  } cases[] = {{"1", true}, {"2", false}, {"0", false}, {"", false}};
  for (const auto& c : cases) {
    // A new gunner for each row keeps the value read in one row from carrying over to the next.
    CVehicleGunner gunner;
    gunner.ReadParam("EnterInstant", c.value);
    EXPECT_EQ(gunner.EnterInstant(), c.instant) << c.value;
  }
  CVehicleGunner gunner;
  // The odd capitals are deliberate: parameter keys are matched without regard to case.
  gunner.ReadParam("vehicle", "tech");
  gunner.ReadParam("EXITTRIGGER", "tech_hit");
  gunner.ReadParam("GottenOutTrigger", "tech_out");
  EXPECT_EQ(gunner.VehicleName(), kVehicle);
  EXPECT_EQ(gunner.ExitTriggerName(), kExit);
  EXPECT_EQ(gunner.GottenOutTriggerName(), kOut);
}

TEST_F(VehicleGunnerTest, TheClimbWaitsOnTheDoneTriggerThenTheGunnerFiresAndBailsOnTheExitTrigger) {
  AddVehicle(CrcStringConst("technical"));
  MakeGunner("2");
  Soldier()->flag_a = 0x20 | 0x1;
  // The counter is static and keeps its value across tests, so only the difference from this
  // reading means anything.
  const uint32_t starts = CVehicleEnterExitCinematic::starts;
  gunner_->OnActivate();
  // Activation clears 0x20 and leaves the other bit alone: 0x21 becomes 0x1.
  EXPECT_EQ(Soldier()->flag_a, 0x1u);
  gunner_->Activate(true);
  // The climb: one cinematic and the man-gun step waiting on the done trigger.
  EXPECT_EQ(gunner_->climbs, 1u);
  EXPECT_EQ(CVehicleEnterExitCinematic::starts, starts + 1);
  const uint32_t done = CVehicleGunner::DoneTriggerName(CrcString(0, "Gunner1"));
  // The fixture adds no record for this trigger, so finding it shows that starting the climb has
  // put it in place.
  ASSERT_NE(CManualTrigger::FindByName(done), nullptr);
  EXPECT_EQ(Pending(CVehicleGunner::kOnManGunCallback), 1);
  EXPECT_EQ(Pending(CVehicleGunner::kOnBailCallback), 0);
  // Manned: the gun bit set, one fire order, the bail waiting on the exit.
  EXPECT_FALSE(gunner_->OnManGun());
  EXPECT_EQ(gunner_->shots, 1u);
  // A gunner who climbed on is not counted as a mount, though he fires all the same.
  EXPECT_EQ(gunner_->mounts, 0u);
  EXPECT_NE(Soldier()->flag_b & CVehicleGunner::kAtVehicleGun, 0u);
  EXPECT_FALSE(gunner_->ExitTrigger().IsEmpty());
  EXPECT_EQ(Pending(CVehicleGunner::kOnBailCallback), 1);
  // The bail: the gun bit cleared and the climb-off started.
  EXPECT_FALSE(gunner_->OnBail());
  EXPECT_EQ(gunner_->bails, 1u);
  EXPECT_EQ(Soldier()->flag_b & CVehicleGunner::kAtVehicleGun, 0u);
  // One start for the climb on and one for the climb off.
  EXPECT_EQ(CVehicleEnterExitCinematic::starts, starts + 2);
  // The gotten-out step sets its trigger (watched here as a level's script
  // would watch it).
  const CTrigger watched = CScriptManager::Get().GetTrigger(kOut);
  bool out = false;
  EXPECT_FALSE(gunner_->OnGottenOut());
  ASSERT_TRUE(CManualTrigger::GetValueByName(kOut, out));
  EXPECT_TRUE(out);
}

TEST_F(VehicleGunnerTest, AnInstantGunnerFiresAtOnceWithoutAnyCinematic) {
  AddVehicle(CrcStringConst("technical"));
  MakeGunner("1");
  const uint32_t starts = CVehicleEnterExitCinematic::starts;
  gunner_->OnActivate();
  gunner_->Activate(true);
  EXPECT_EQ(CVehicleEnterExitCinematic::starts, starts);
  EXPECT_EQ(gunner_->climbs, 0u);
  EXPECT_EQ(gunner_->shots, 1u);
  // With no climb there is nothing to wait for: manning and firing happen inside Activate, which
  // leaves only the bail pending.
  EXPECT_EQ(Pending(CVehicleGunner::kOnManGunCallback), 0);
  EXPECT_EQ(Pending(CVehicleGunner::kOnBailCallback), 1);
}

TEST_F(VehicleGunnerTest, WithoutItsVehicleTheGunnerNeitherMountsNorFiresButStillWaitsToBail) {
  // No vehicle "tech" in the level (absent, or despawned during the climb).
  MakeGunner("1");
  gunner_->OnActivate();
  gunner_->Activate(true);
  EXPECT_EQ(gunner_->mounts, 0u);
  EXPECT_EQ(gunner_->shots, 0u);
  EXPECT_EQ(Soldier()->flag_b & CVehicleGunner::kAtVehicleGun, 0u);
  // The exit trigger is resolved independently of the vehicle, so the wait is scheduled even
  // though nothing was mounted.
  EXPECT_EQ(Pending(CVehicleGunner::kOnBailCallback), 1);
}

TEST_F(VehicleGunnerTest, AnExitTriggerOfNoLevelTriggerSchedulesNoBail) {
  AddVehicle(CrcStringConst("technical"));
  MakeGunner("1");
  // Replaces the "tech_hit" set by MakeGunner with a name that has no record.
  gunner_->ReadParam("ExitTrigger", "no_such_trigger");
  gunner_->OnActivate();
  gunner_->Activate(true);
  // An unresolved exit trigger does not hold back the shot; it only leaves the bail unscheduled.
  EXPECT_EQ(gunner_->shots, 1u);
  EXPECT_TRUE(gunner_->ExitTrigger().IsEmpty());
  EXPECT_EQ(Pending(CVehicleGunner::kOnBailCallback), 0);
}

TEST_F(VehicleGunnerTest, ADownedGunnerNeitherClimbsNorBails) {
  AddVehicle(CrcStringConst("technical"));
  MakeGunner("2");
  gunner_->OnActivate();
  // He dies between OnActivate and Activate, so the climb has to check his state when it starts
  // and cannot rely on an earlier look.
  Soldier()->dead = true;
  gunner_->Activate(true);
  EXPECT_EQ(gunner_->climbs, 0u);
  // Called directly, as if the exit trigger had fired: the step returns without counting a bail.
  EXPECT_FALSE(gunner_->OnBail());
  EXPECT_EQ(gunner_->bails, 0u);
}

}  // namespace
