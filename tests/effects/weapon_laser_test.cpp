// A weapon's laser: made on the muzzle of a record with one, switched and
// read through the weapon, pointed at the burst's unit, and unlinked safely
// whichever of the weapon and the effect list goes first.
#include "effects/weapon_laser.h"

#include <gtest/gtest.h>

#include "core/serial/serializable.h"
#include "core/text/crc_string.h"
#include "effects/impacts/impact_manager.h"
#include "world/weapon.h"
#include "world/weapon_record.h"

namespace {

class WeaponLaserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = CSerializable::SetIdsOn(true);
    ResetWeaponRecords();
    CImpactManager::Get().Teardown();
  }
  void TearDown() override {
    CImpactManager::Get().Teardown();
    CSerializable::SetIdsOn(previous_);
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

  CWeapon* first = WeaponWithMuzzle(2);
  CWeapon* second = WeaponWithMuzzle(2);
  ASSERT_NE(first->laserEffect, nullptr);
  ASSERT_NE(second->laserEffect, nullptr);
  EXPECT_TRUE(CImpactManager::Get().first_effects.Contains(first->laserEffect));
  EXPECT_FALSE(first->IsLaserOn());
  EXPECT_EQ(first->GetLaserPoint().x, 0.0f);
  EXPECT_EQ(second->laserEffect->Phase() - first->laserEffect->Phase(), 5.0f);
  EXPECT_EQ(first->laserEffect->Weapon(), first);

  // On: it shows the muzzle, then the unit the burst is fired at.
  first->SetLaserOn(true);
  EXPECT_TRUE(first->IsLaserOn());
  CImpactManager::Get().Update(0.1f);
  EXPECT_FLOAT_EQ(first->GetLaserPoint().x, 0.5f);
  auto* unit = new CGameObject;
  unit->SetPosition(Vector3{3.0f, 1.0f, 4.0f});
  first->StartBurst(Vector3{3.0f, 1.0f, 4.0f}, nullptr, unit);
  EXPECT_EQ(first->laserEffect->Progress(), 0.0f);
  CImpactManager::Get().Update(0.1f);
  EXPECT_FLOAT_EQ(first->GetLaserPoint().z, 4.0f);
  first->EndBurst();
  first->burstUnit = nullptr;
  unit->Release();

  // The weapon goes first: its laser ends at the next update.
  const int32_t count = CImpactManager::Get().first_effects.Count();
  first->Release();
  CImpactManager::Get().Update(0.1f);
  EXPECT_EQ(CImpactManager::Get().first_effects.Count(), count - 1);
  // The list goes first (the level's teardown): the weapon keeps no laser.
  CImpactManager::Get().Teardown();
  EXPECT_EQ(second->laserEffect, nullptr);
  EXPECT_FALSE(second->IsLaserOn());
  second->Release();
  plain->Release();
}

}  // namespace
