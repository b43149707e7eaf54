// A weapon's laser: made on the muzzle of a record with one, switched and
// read through the weapon, pointed at the burst's unit by id, its intensity
// and aim eased toward a live soldier, its beam's points, widths and
// shimmer, and unlinked safely whichever of the weapon and the effect list
// goes first.
#include "effects/weapon_laser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ai/ai_soldier.h"
#include "ai/ai_test_support.h"
#include "characters/soldier.h"
#include "core/serial/serializable.h"
#include "core/text/crc_string.h"
#include "effects/impacts/impact_manager.h"
#include "world/weapon.h"
#include "world/weapon_record.h"

namespace {

class WeaponLaserTest : public AITest {
 protected:
  void SetUp() override {
    AITest::SetUp();
    previous_ = CSerializable::SetIdsOn(true);
    ResetWeaponRecords();
    CImpactManager::Get().Teardown();
  }
  void TearDown() override {
    CImpactManager::Get().Teardown();
    CSerializable::SetIdsOn(previous_);
    AITest::TearDown();
  }
  // A weapon of the id with a model holding a "muzzle" node, loaded.
  static CWeapon* WeaponWithMuzzle(int id) {
    CWeapon* weapon;
    {
      CSerializableIdsOff ids_off;
      weapon = new CWeapon(id);
    }
    auto* model = new VornObject;  // the model's root is reset to the identity
    model->AttachTo(weapon);
    model->Release();
    auto* muzzle = new VornObject;
    muzzle->SetName("muzzle");
    muzzle->Local().m[12] = 0.5f;
    muzzle->AttachTo(model);
    muzzle->Release();
    weapon->LoadModel();
    weapon->UpdateWorldMatrix(true);
    return weapon;
  }
  bool previous_ = false;
};

TEST_F(WeaponLaserTest, ARecordWithALaserGetsOneOnItsMuzzleSwitchedOff) {
  ASSERT_EQ(GetWeaponRecord(2)->hasLaser, 1);
  ASSERT_EQ(GetWeaponRecord(1)->hasLaser, 0);
  CWeapon* plain = WeaponWithMuzzle(1);
  EXPECT_EQ(plain->laserEffect, nullptr);
  EXPECT_FALSE(plain->IsLaserOn());
  plain->SetLaserOn(true);  // nothing to switch
  EXPECT_FALSE(plain->IsLaserOn());

  const int32_t lasers_before = CWeaponLaser::LiveCount();
  CWeapon* first = WeaponWithMuzzle(2);
  CWeapon* second = WeaponWithMuzzle(2);
  ASSERT_NE(first->laserEffect, nullptr);
  ASSERT_NE(second->laserEffect, nullptr);
  EXPECT_EQ(CWeaponLaser::LiveCount(), lasers_before + 2);
  EXPECT_TRUE(CImpactManager::Get().first_effects.Contains(first->laserEffect));
  EXPECT_FALSE(first->IsLaserOn());
  EXPECT_EQ(first->GetLaserPoint().x, 0.0f);
  // Two lasers in a row: phases 5.0 apart (5.0 and 10.0 from the start).
  EXPECT_EQ(second->laserEffect->Phase() - first->laserEffect->Phase(), 5.0f);
  EXPECT_EQ(std::fmod(first->laserEffect->Phase(), 5.0f), 0.0f);
  EXPECT_EQ(first->laserEffect->Weapon(), first);

  // The burst's unit becomes the target, by id; its timer starts again.
  first->SetLaserOn(true);
  EXPECT_TRUE(first->IsLaserOn());
  auto* unit = new CGameObject;
  unit->SetPosition(Vector3{3.0f, 1.0f, 4.0f});
  CImpactManager::Get().Update(0.3f);
  first->StartBurst(Vector3{3.0f, 1.0f, 4.0f}, nullptr, unit);
  EXPECT_EQ(first->laserEffect->Progress(), 0.0f);
  EXPECT_EQ(first->laserEffect->TargetId(), CSerializable::GetId(unit));
  // Not shot at for more than 0.75 s: dropped, even while it lives.
  CImpactManager::Get().Update(0.5f);
  EXPECT_NE(first->laserEffect->TargetId(), 0u);
  CImpactManager::Get().Update(0.3f);
  EXPECT_EQ(first->laserEffect->TargetId(), 0u);
  first->EndBurst();
  first->burstUnit = nullptr;
  unit->Release();

  // The weapon goes first: its laser stays in the list, idle, until the
  // level's teardown.
  const int32_t count = CImpactManager::Get().first_effects.Count();
  CWeaponLaser* orphan = first->laserEffect;
  first->Release();
  CImpactManager::Get().Update(0.1f);
  EXPECT_EQ(CImpactManager::Get().first_effects.Count(), count);
  EXPECT_EQ(orphan->Weapon(), nullptr);
  EXPECT_FALSE(orphan->IsOn());
  const float phase = orphan->Phase();
  CImpactManager::Get().Update(0.1f);
  EXPECT_EQ(orphan->Phase(), phase);
  // The list goes first (the level's teardown): the weapon keeps no laser.
  CImpactManager::Get().Teardown();
  EXPECT_EQ(second->laserEffect, nullptr);
  EXPECT_FALSE(second->IsLaserOn());
  EXPECT_EQ(CWeaponLaser::LiveCount(), lasers_before);
  EXPECT_EQ(CWeaponLaser::Material(), nullptr);
  second->Release();
  plain->Release();
}

TEST_F(WeaponLaserTest, IntensityRisesOnALiveSoldierAndFallsAfterItDies) {
  CWeapon* weapon = WeaponWithMuzzle(2);
  CWeaponLaser* laser = weapon->laserEffect;
  ASSERT_NE(laser, nullptr);
  // A soldier character driven by an AI soldier.
  auto* body = new CSoldier;
  body->SetPosition(Vector3{10.0f, 0.0f, 0.0f});
  CAISoldier soldier;
  soldier.SetUnit(body);
  soldier.Init(0);
  body->SetAISoldier(&soldier);
  laser->PointAt(body);
  // One frame: x = 1 pulls the intensity to 0.1, the live soldier adds 2 dt.
  const float dt = 1.0f / 30.0f;
  laser->Update(dt);
  EXPECT_NEAR(laser->Intensity(), 0.1f + 2.0f * dt, 1e-6f);
  EXPECT_NEAR(laser->Intensity(), 0.166f, 1e-3f);
  // The aim eases a tenth of the way toward the body.
  EXPECT_NEAR(laser->AimDirection().x, 0.1f, 0.02f);
  for (int i = 0; i < 60; ++i) {
    laser->PointAt(body);
    laser->Update(dt);
  }
  EXPECT_FLOAT_EQ(laser->Intensity(), CWeaponLaser::kMaxIntensity);
  // Down (state 2), just shot at: the fresh shot pulls a tenth toward 1,
  // the fall takes 0.4 a second: 0.98 x 0.9 + 0.1 - 0.1.
  body->SetHealthState(2);
  laser->PointAt(body);
  float before = laser->Intensity();
  laser->Update(0.25f);
  EXPECT_NEAR(laser->Intensity(), before * 0.9f, 1e-5f);
  // No target at all: the same.
  body->SetHealthState(0);
  laser->PointAt(nullptr);
  before = laser->Intensity();
  laser->Update(0.25f);
  EXPECT_NEAR(laser->Intensity(), before * 0.9f, 1e-5f);
  // The body gone (its id finds nothing) and no shot since: past 1.25 s the
  // pull is 0 and only the fall of 0.4 a second is left.
  laser->PointAt(body);
  body->SetAISoldier(nullptr);
  soldier.SetUnit(nullptr);
  body->Release();
  laser->Update(1.3f);
  EXPECT_EQ(laser->TargetId(), 0u);
  before = laser->Intensity();
  laser->Update(0.25f);
  EXPECT_NEAR(laser->Intensity(), before - 0.1f, 1e-5f);
  weapon->Release();
}

TEST(WeaponLaserBeamTest, PointsWidthsAndTheDot) {
  struct Case {
    float length;
    float end_width;
    int points;
  };
  const Case cases[] = {
      {100.0f, 0.0f, 128},                        // no hit: 128 points, no dot
      {3.0f, LaserDotWidth(10.0f), 8},            // a wall 3 m away: 8 points
      {0.1f, LaserDotWidth(1.0f), 2},             // the shortest beam drawn
      {1000.0f, 0.0f, 128},                       // clamped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    std::vector<LaserBeamPoint> points;
    LaserBeamPoints(Vector3{1.0f, 2.0f, 3.0f}, Vector3{1.0f, 0.0f, 0.0f}, c.length, c.end_width, 5.0f, &points);
    ASSERT_EQ(static_cast<int>(points.size()), c.points);
    const int n = c.points;
    EXPECT_FLOAT_EQ(points[0].position.x, 1.0f);
    // The last point stops short: t = (N - 2 + 0.9) / (N - 1).
    EXPECT_FLOAT_EQ(points[n - 1].position.x,
                    1.0f + c.length * (static_cast<float>(n - 2) + 0.9f) / static_cast<float>(n - 1));
    EXPECT_EQ(points[n - 1].width, c.end_width);
    EXPECT_EQ(points[n - 1].alpha, 255u);
    for (int i = 0; i + 1 < n; ++i) {
      EXPECT_EQ(points[i].width, 0.025f);
      EXPECT_LE(points[i].alpha, 95u);
    }
  }
  // The dot at 10 m from the camera: sqrt(12 / 3000).
  EXPECT_NEAR(LaserDotWidth(10.0f), 0.0632f, 1e-4f);
  EXPECT_NEAR(LaserDotWidth(10.0f), std::sqrt(12.0f / 3000.0f), 1e-6f);
}

TEST(WeaponLaserBeamTest, TheShimmerIsValueNoiseSquaredAndSafeFarOut) {
  // s = (noise 32 + 64 + 128) mod 256; alpha = s^2 / 512: 0 to 95.
  uint32_t most = 0;
  for (int i = 0; i < 400; ++i) {
    const uint32_t a = LaserShimmerAlpha(Vector3{static_cast<float>(i) * 0.37f, 0.0f, 1.5f}, 100.0f);
    EXPECT_LE(a, 95u);
    most = std::max(most, a);
  }
  EXPECT_GT(most, 0u);
  // Points far outside any level give a value, not an overflow.
  EXPECT_LE(LaserShimmerAlpha(Vector3{1e30f, 0.0f, -1e30f}, 0.0f), 95u);
  EXPECT_LE(LaserShimmerAlpha(Vector3{NAN, 0.0f, 0.0f}, 0.0f), 95u);
}

}  // namespace
