// The sniper's laser on the sample level "outpost": Alpha's leader takes the
// sample M24 (its record carries a laser on the muzzle), his side is given
// an air strike to call in, and the team is ordered to fire on the guard at
// the north gate. The soldier's fire action switches the laser on through
// the weapon's own switch as it starts, his shot at the guard points it at
// him (the firing's own call), and when the fire ends the laser goes off and,
// with no strike on its way, the radio says no target was registered.
//
// Saved with the laser on, the flocks over the hills and the paper and
// leaves of the yard alive, the game started again from the saved game goes
// on frame for frame with the run that went on, with those effects and the
// bloom on or removed: they are presentation only.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/actions/ai_action_manager.h"
#include "ai/actions/soldier_fire_action.h"
#include "ai/actor_handle.h"
#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "app/level/sample_level_log_test.h"
#include "app/saved_game_resume.h"
#include "characters/soldier.h"
#include "core/math/vector3_arith.h"
#include "core/serial/serializable.h"
#include "core/text/crc_string.h"
#include "effects/ambient/ambient_debris.h"
#include "effects/ambient/distant_bird_flock.h"
#include "effects/impacts/impact_manager.h"
#include "effects/sky/screen_bloom.h"
#include "effects/weapon_laser.h"
#include "net/game_order_messages.h"
#include "world/core.h"
#include "world/weapon.h"
#include "world/world_services.h"

namespace {

class WeaponLaserSampleLevelTest : public SavedGameResumeTest<SampleLevelLogTest> {
 protected:
  static CAISoldier* SoldierNamed(const char* name) {
    CCore* core = CSpawnManager::Get().FindCore(CrcString(0, name));
    CAIActor* actor = core != nullptr ? core->GetAISoldier() : nullptr;
    return actor != nullptr ? static_cast<CAISoldier*>(actor->AsSoldier()) : nullptr;
  }
  static CAISoldierFireAction* RunningFire(const CAISoldier& soldier) {
    for (int list = 0; list < CAIActor::kListCount; ++list)
      for (const CAIActionHandle& handle : soldier.List(list)) {
        CAIAction* action = CAIActionManager::Get().Find(handle);
        if (action == nullptr || action->IsFinished()) continue;
        if (auto* fire = dynamic_cast<CAISoldierFireAction*>(action)) return fire;
      }
    return nullptr;
  }
  // Alpha's leader with the M24 and, when asked, one strike for his side
  // (none otherwise); Alpha ordered to fire on the guard. The leader's
  // weapon, with its laser.
  CWeapon* OrderTheSniperToFire(bool strike = true) {
    shooter_ = SoldierNamed("soldier_a");
    guard_ = SoldierNamed("enemy_1");
    if (shooter_ == nullptr || guard_ == nullptr || shooter_->SoldierCharacter() == nullptr) return nullptr;
    shooter_->SoldierCharacter()->GiveWeapon(CrcStringConst("M24"));
    CWeapon* weapon = shooter_->GetCurrentWeapon();
    if (weapon == nullptr || weapon->laserEffect == nullptr) return nullptr;
    CAirstrike& airstrike = CAirstrike::Get();
    airstrike.AddAllowance(CAirstrike::AllowanceKeyOf(shooter_->GetUnit()), strike ? 1 : 0, true);
    CAITeam* alpha = CAIManager::Get().FindTeamByName(CrcStringConst("Alpha"));
    if (alpha == nullptr) return nullptr;
    FireOrderMessage message;
    message.typeId = FireOrderMessageType().Id();
    message.request.team_handle = CActorHandle::FromActor(alpha);
    message.request.targets[0].unit = guard_->GetUnit();
    // Seen from beside the leader, toward the guard's chest.
    const Vector3 from = shooter_->GetPosition();
    const Vector3 at = guard_->GetPosition();
    const Vector3 eye{from.x, from.y + 1.5f, from.z};
    message.request.targets[0].position = eye;
    message.request.targets[0].direction = vec3::Unit(Vector3{at.x - eye.x, at.y + 1.2f - eye.y, at.z - eye.z});
    if (CAIManager::Get().OnFireOrder(message) != 3) return nullptr;
    return weapon;
  }
  CAISoldier* shooter_ = nullptr;
  CAISoldier* guard_ = nullptr;
};

TEST_F(WeaponLaserSampleLevelTest, TheFireOrderSwitchesTheSnipersLaserOnItMarksTheGuardAndGoesOffAtTheEnd) {
  StartUp();
  EnterGame("outpost");
  Frame(33);
  CWeapon* weapon = OrderTheSniperToFire();
  ASSERT_NE(weapon, nullptr) << LogText();
  CWeaponLaser* laser = weapon->laserEffect;
  EXPECT_FALSE(laser->IsOn()) << "off until the fire starts";
  bool on = false;
  for (int frame = 0; frame < 60 && !on; ++frame) {
    Frame(33);
    on = weapon->IsLaserOn();
  }
  ASSERT_TRUE(on) << LogText();
  EXPECT_EQ(Logged("designates with its laser"), 1u);
  EXPECT_EQ(laser->TargetId(), 0u) << "no shot yet";
  // The leader shoots at the guard: the shot points the laser at him.
  EXPECT_NE(Console("Char.Fire enemy_1 soldier_a").find(" fires at "), std::string::npos) << LogText();
  bool marked = false;
  for (int frame = 0; frame < 30 && !marked; ++frame) {
    Frame(33);
    marked = laser->TargetId() == CSerializable::GetId(guard_->GetUnit());
  }
  ASSERT_TRUE(marked) << "a shot points the laser at the guard\n" << LogText();
  EXPECT_TRUE(weapon->IsLaserOn());
  EXPECT_GT(laser->Draws(), 0u) << "the level draw draws the beam";
  EXPECT_NE(CWeaponLaser::Material(), nullptr);
  EXPECT_GT(laser->Intensity(), 0.0f);

  // The fire ends: the laser goes off, and no strike flies.
  CAISoldierFireAction* fire = RunningFire(*shooter_);
  ASSERT_NE(fire, nullptr);
  fire->Finish(kFinishInterrupted);
  for (int frame = 0; frame < 5; ++frame) Frame(33);
  EXPECT_FALSE(weapon->IsLaserOn());
  EXPECT_FALSE(CAirstrike::Get().HasRegisteredTarget());
  EXPECT_EQ(Logged("ends its designation with no target registered"), 1u) << LogText();
  ReturnToShell();
  EXPECT_EQ(CWeaponLaser::Material(), nullptr);
  EXPECT_EQ(CWeaponLaser::LiveCount(), 0);
  Quit();
}

// A player's steady shot with the designator and a strike to call fires no
// round: it calls the strike on the aim point and the fire ends five
// seconds after the strike was accepted.
TEST_F(WeaponLaserSampleLevelTest, APlayersSteadyDesignationCallsTheStrikeInsteadOfFiring) {
  StartUp();
  EnterGame("outpost");
  Frame(33);
  shooter_ = SoldierNamed("soldier_a");
  guard_ = SoldierNamed("enemy_1");
  ASSERT_NE(shooter_, nullptr);
  ASSERT_NE(guard_, nullptr);
  shooter_->SoldierCharacter()->GiveWeapon(CrcStringConst("M24"));
  CWeapon* weapon = shooter_->GetCurrentWeapon();
  ASSERT_NE(weapon, nullptr);
  ASSERT_NE(weapon->laserEffect, nullptr);
  CAirstrike& airstrike = CAirstrike::Get();
  airstrike.AddAllowance(CAirstrike::AllowanceKeyOf(shooter_->GetUnit()), 1, true);
  const int32_t magazine = weapon->magazineCount;
  CAISoldierFireActionRequest request(shooter_);
  request.kind = CAISoldierFireActionRequest::kPlain;
  request.stand_point = shooter_->GetPosition();
  request.aim_point = guard_->GetPosition();
  request.steadiness = 1.0f;
  request.options |= CAISoldierFireActionRequest::kPlayerOrder | CAISoldierFireActionRequest::kNoPositioning;
  const CAIActionHandle handle = CAISoldierFireAction::Queue(request);
  shooter_->AddAction(handle, kChannelKindCode, nullptr, false);
  auto* fire = dynamic_cast<CAISoldierFireAction*>(CAIActionManager::Get().Find(handle));
  ASSERT_NE(fire, nullptr);
  int frames = 0;
  while (!airstrike.HasRegisteredTarget() && frames < 300) {
    Frame(33);
    ++frames;
  }
  ASSERT_TRUE(airstrike.HasRegisteredTarget()) << LogText();
  EXPECT_EQ(Logged("calls a strike on"), 1u);
  EXPECT_EQ(fire->state, CAISoldierFireAction::kWaitAirstrike);
  EXPECT_EQ(weapon->magazineCount, magazine) << "no round is fired";
  // Five seconds on the action is still waiting; a little later it is done.
  auto running = [&handle] {
    CAIAction* action = CAIActionManager::Get().Find(handle);
    return action != nullptr && !action->IsFinished();
  };
  for (int frame = 0; frame < 140; ++frame) Frame(33);
  EXPECT_TRUE(running());
  for (int frame = 0; frame < 30; ++frame) Frame(33);
  EXPECT_FALSE(running());
  EXPECT_EQ(weapon->magazineCount, magazine);
  ReturnToShell();
  Quit();
}

// With no strike to call in the same order fires without the laser.
TEST_F(WeaponLaserSampleLevelTest, WithoutStrikesToCallInTheLaserStaysOff) {
  StartUp();
  EnterGame("outpost");
  Frame(33);
  CWeapon* weapon = OrderTheSniperToFire(false);
  ASSERT_NE(weapon, nullptr) << LogText();
  ASSERT_EQ(CAirstrike::Get().GetAllowance(CAirstrike::AllowanceKeyOf(shooter_->GetUnit())), 0);
  bool fired = false;
  for (int frame = 0; frame < 120; ++frame) {
    Frame(33);
    EXPECT_FALSE(weapon->IsLaserOn());
    fired = fired || RunningFire(*shooter_) != nullptr;
  }
  EXPECT_TRUE(fired) << LogText();
  EXPECT_EQ(Logged("designates with its laser"), 0u);
  EXPECT_EQ(weapon->laserEffect->Draws(), 0u) << "a laser that is off draws no beam";
  ReturnToShell();
  Quit();
}

struct ResumeCase {
  const char* name;
  std::vector<const char*> after_load;  // console commands once the saved game is read
};

class WeaponLaserResumeTest : public WeaponLaserSampleLevelTest, public ::testing::WithParamInterface<ResumeCase> {};

TEST_P(WeaponLaserResumeTest, ASaveWithTheLaserFlocksAndDebrisGoesOnInStep) {
  // The console's bloom switch holds for the session: put back after.
  const auto kept_bloom = CScreenBloom::Get().enable;
  StartUp();
  EnterGame("outpost");
  // The camera in the south yard looking north: the paper and leaves near,
  // the flock's path ahead.
  ASSERT_TRUE(ExecuteConsoleCommand("Camera.Fixed 2 1.5 -22 90 0"));
  Frame(33);
  CWeapon* weapon = OrderTheSniperToFire();
  ASSERT_NE(weapon, nullptr) << LogText();
  int birds = 0, pieces = 0;
  for (int frame = 0; frame < 150; ++frame) Frame(33);
  for (CEnvironmentEffect* effect : CImpactManager::Get().first_effects.Effects())
    if (auto* flock = dynamic_cast<CDistantBirdFlock*>(effect)) birds += flock->Count();
  for (CEnvironmentEffect* effect : CImpactManager::Get().second_effects.Effects())
    if (auto* debris = dynamic_cast<CAmbientDebris*>(effect)) pieces += debris->Count();
  EXPECT_GT(birds, 0);
  EXPECT_GT(pieces, 0);
  EXPECT_TRUE(weapon->IsLaserOn());
  EXPECT_EQ(CScreenBloom::Get().enable, 1);
  const ResumeCase& c = GetParam();
  SaveAndResumeInStep("outpost", 60, [&] {
    for (const char* command : c.after_load) ASSERT_TRUE(ExecuteConsoleCommand(command)) << command;
    int flocks = 0, debris = 0;
    for (CEnvironmentEffect* effect : CImpactManager::Get().first_effects.Effects())
      flocks += dynamic_cast<CDistantBirdFlock*>(effect) != nullptr;
    for (CEnvironmentEffect* effect : CImpactManager::Get().second_effects.Effects())
      debris += dynamic_cast<CAmbientDebris*>(effect) != nullptr;
    EXPECT_EQ(flocks, c.after_load.empty() ? 1 : 0);
    EXPECT_EQ(debris, c.after_load.empty() ? 2 : 0);
    EXPECT_EQ(CScreenBloom::Get().enable, c.after_load.empty() ? 1 : 0);
  });
  ReturnToShell();
  Quit();
  CScreenBloom::Get().enable = kept_bloom;
}

INSTANTIATE_TEST_SUITE_P(
    Effects, WeaponLaserResumeTest,
    ::testing::Values(ResumeCase{"EffectsOn", {}},
                      ResumeCase{"EffectsOff", {"Effects.Ambient off", "Effects.Bloom off", "Weapon.Laser off"}}),
    [](const ::testing::TestParamInfo<ResumeCase>& info) { return std::string(info.param.name); });

}  // namespace
