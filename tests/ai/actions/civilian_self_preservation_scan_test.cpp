// The civilian self-preservation action's two scans on the sample level
// "outpost", with the villager where it stands and one of the level's armed
// soldiers placed round it. The threat scan: a soldier who has just fired
// within 25 m makes the villager unsure, and becomes its threat only in
// front of it. The projectile scan: a grenade of a soldier falling towards
// the villager within 9 m in front of its eyes is seen; a farther, a rising
// or a rock is not. With a grenade seen the action's decision takes the
// villager away from where the grenade will come down.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ai/actions/action_geometry.h"
#include "ai/actions/civilian_self_preservation_action.h"
#include "ai/actions/sample_delta_team.h"
#include "characters/soldier.h"
#include "core/math/vector3_arith.h"
#include "world/projectile.h"
#include "world/weapon.h"

namespace {

constexpr uint32_t kScannedVillager = CrcStringConst("villager");

class CivilianSelfPreservationScanTest : public SampleDeltaTeamTest {
 protected:
  void SetUp() override {
    SampleDeltaTeamTest::SetUp();
    StartUp();
    EnterGame("outpost");
    Frame(33);
    CAIActor* actor = CAIManager::Get().FindActorByName(kScannedVillager);
    villager_ = actor != nullptr ? static_cast<CAISoldier*>(actor->AsSoldier()) : nullptr;
    shooter_ = FindSampleGuard();
  }
  void TearDown() override {
    if (action_ != nullptr) CAIActionManager::DestroyAction(action_);
    SampleDeltaTeamTest::TearDown();
  }
  // A self-preservation action of the villager's, made by the factory and
  // not given to it: the scans alone are asked.
  CAICivilianSelfPreservationAction* Scanner() {
    if (action_ == nullptr) {
      action_ = static_cast<CAICivilianSelfPreservationAction*>(
          CAIActionManager::Get().CreateByHash(CAICivilianSelfPreservationAction::ClassHash()));
      CAICivilianSelfPreservationActionRequest request(villager_, nullptr, nullptr);
      action_->InitFromRequest(request);
    }
    return action_;
  }
  // The shooter `ahead` metres along the villager's facing (negative:
  // behind it), with or without a burst running.
  void PlaceShooter(float ahead, bool firing) {
    const Vector3 p = villager_->GetPosition();
    const Vector3 f = AIHorizontalUnit(villager_->GetFacing());
    PlaceSampleSoldier(shooter_, Vector3{p.x + ahead * f.x, p.y, p.z + ahead * f.z});
    Frame(33);
    CWeapon* weapon = shooter_->SoldierCharacter() != nullptr ? shooter_->SoldierCharacter()->Weapon() : nullptr;
    ASSERT_NE(weapon, nullptr);
    weapon->burstTimer = firing ? 1.0f : 0.0f;
  }
  CAISoldier* villager_ = nullptr;
  CAISoldier* shooter_ = nullptr;
  CAICivilianSelfPreservationAction* action_ = nullptr;
};

TEST_F(CivilianSelfPreservationScanTest, AFiringSoldierWithinReachUnsettlesAndOnlyOneInFrontIsTheThreat) {
  ASSERT_NE(villager_, nullptr);
  ASSERT_NE(shooter_, nullptr);
  struct Case {
    float ahead;
    bool firing;
    bool calm;
    bool threat;
  };
  const Case cases[] = {
      {20.0f, true, false, true},    // in front, just fired: the threat
      {-20.0f, true, false, false},  // behind: unsure, but no threat
      {20.0f, false, true, false},   // in front, silent: calm
      {27.0f, true, true, false},    // beyond 25 m: calm
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ahead);
    SCOPED_TRACE(c.firing);
    ASSERT_NO_FATAL_FAILURE(PlaceShooter(c.ahead, c.firing));
    const float d = AIHorizontalDistance(shooter_->GetPosition(), villager_->GetPosition());
    ASSERT_NEAR(d, std::fabs(c.ahead), 1.0f) << "the shooter did not stand where he was put";
    CAICivilianSelfPreservationAction* scanner = Scanner();
    scanner->threat = nullptr;
    EXPECT_EQ(scanner->ScanThreats(), c.calm);
    EXPECT_EQ(scanner->threat == shooter_, c.threat);
    if (c.threat) {
      EXPECT_FLOAT_EQ(scanner->threat_position.x, shooter_->GetPosition().x);
      EXPECT_FLOAT_EQ(scanner->threat_position.z, shooter_->GetPosition().z);
    }
  }
}

TEST_F(CivilianSelfPreservationScanTest, AGrenadeFallingInFrontWithinNineMetresIsSeenAndFledFrom) {
  ASSERT_NE(villager_, nullptr);
  ASSERT_NE(shooter_, nullptr);
  ASSERT_NO_FATAL_FAILURE(PlaceShooter(-20.0f, false));
  CProjectileManager& manager = CProjectileManager::Get();
  CProjectile* grenade = CProjectile::CreateGrenadeInHand(nullptr, manager.live, shooter_->GetUnit(), 2);
  ASSERT_NE(grenade, nullptr);
  CProjectile* rock = CProjectile::ThrowRock(nullptr, manager.live, shooter_->GetUnit(), Vector3{0.0f, -1.0f, 0.0f});
  ASSERT_NE(rock, nullptr);
  const Vector3 e = villager_->GetEyePoint(false);
  const Vector3 f = AIHorizontalUnit(villager_->GetFacing());
  struct Case {
    float ahead;
    float fall;  // vertical speed
    bool seen;
  };
  const Case cases[] = {
      {8.9f, -2.0f, true},   // falling, in reach, in front
      {9.5f, -2.0f, false},  // out of reach
      {8.9f, 2.0f, false},   // still rising
      {-4.0f, -2.0f, false}, // behind
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ahead);
    SCOPED_TRACE(c.fall);
    grenade->position = Vector3{e.x + c.ahead * f.x, e.y, e.z + c.ahead * f.z};
    grenade->velocity = Vector3{-f.x, c.fall, -f.z};
    // The rock falls right at the villager's feet: it is never looked at.
    rock->position = Vector3{e.x + f.x, e.y, e.z + f.z};
    CAICivilianSelfPreservationAction* scanner = Scanner();
    scanner->projectile_seen = false;
    EXPECT_EQ(scanner->ScanProjectiles(), !c.seen);
    EXPECT_EQ(scanner->projectile_seen, c.seen);
    if (c.seen) {
      EXPECT_FLOAT_EQ(scanner->projectile_position.x, grenade->position.x);
      EXPECT_FLOAT_EQ(scanner->projectile_velocity.y, c.fall);
    }
  }
  // Queued for real, in the open north of the yard, with the grenade let
  // go above the ground 6 m in front, the villager runs from where it will
  // come down two seconds on, 8 m back.
  PlaceSampleSoldier(villager_, Vector3{0.0f, 0.0f, 10.0f});
  Frame(33);
  const Vector3 eye = villager_->GetEyePoint(false);
  const Vector3 ahead = AIHorizontalUnit(villager_->GetFacing());
  const Vector3 from{eye.x + 6.0f * ahead.x, eye.y + 2.0f, eye.z + 6.0f * ahead.z};
  const Vector3 lands{from.x, 0.0f, from.z};
  grenade->Throw(Vector3{0.0f, -1.0f, 0.0f}, &lands, &from);
  grenade->position = from;
  CAICivilianSelfPreservationActionRequest request(villager_, nullptr, nullptr);
  const CAIActionHandle handle = CAICivilianSelfPreservationAction::Queue(request);
  villager_->AddAction(handle, kChannelKindCode, nullptr, false);
  auto* self = static_cast<CAICivilianSelfPreservationAction*>(CAIActionManager::Get().Find(handle));
  ASSERT_NE(self, nullptr);
  const Vector3 start = villager_->GetPosition();
  Frame(33);
  Frame(33);
  EXPECT_EQ(Logged("sees a projectile at"), 1u) << LogText();
  EXPECT_EQ(Logged("no free place to run to"), 0u) << LogText();
  EXPECT_EQ(self->state, CAICivilianSelfPreservationAction::kMoving) << LogText();
  // Away from the grenade: the destination lies behind the villager.
  const Vector3 away = vec3::Sub(self->destination, start);
  EXPECT_LT(away.x * ahead.x + away.z * ahead.z, 0.0f);
  EXPECT_GT(AIHorizontalDistance(self->destination, start), 4.0f);
  grenade->Release();
  rock->Release();
}

}  // namespace
