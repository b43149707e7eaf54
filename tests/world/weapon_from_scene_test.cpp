// A weapon wrapped around a gun node of a loaded model, and the muzzle and
// gunner-position matrices.
#include <gtest/gtest.h>

#include <vector>

#include "core/serial/serializable.h"
#include "core/text/crc_string.h"
#include "world/mounted_weapon.h"
#include "world/weapon.h"
#include "world/weapon_record.h"

namespace {

class WeaponFromSceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Ids are on for these tests whatever the setting before, which is kept and restored in
    // TearDown.
    previous_ = CSerializable::SetIdsOn(true);
    ResetWeaponRecords();
  }
  void TearDown() override {
    // Releasing in reverse order lets a weapon created later go before the vehicle tree it hangs
    // in.
    for (auto it = owned_.rbegin(); it != owned_.rend(); ++it) (*it)->Release();
    CSerializable::SetIdsOn(previous_);
  }
  VornObject* Root() {
    owned_.push_back(new VornObject);
    return owned_.back();
  }
  // Builds a named node under the parent at height y. The parent holds the only reference after
  // the Release, so the returned pointer is good only while that tree lives. World matrices are
  // not updated here.
  static VornObject* Child(VornObject* parent, uint32_t name_hash, float y = 0.0f) {
    auto* node = new VornObject;
    node->SetNameHash(name_hash);
    node->Local().m[13] = y;
    node->AttachTo(parent);
    node->Release();
    return node;
  }
  std::vector<VornObject*> owned_;
  bool previous_ = false;
};

TEST_F(WeaponFromSceneTest, TheModelNodeMovesUnderTheWeaponWhichTakesItsPlaceAndMatrix) {
  const CWeaponRecord* m4 = GetWeaponRecord(1);
  ASSERT_NE(m4, nullptr);
  VornObject* vehicle = Root();
  VornObject* turret = Child(vehicle, CrcString(0, "turret"), 2.0f);
  VornObject* model = Child(turret, m4->modelHash, 1.5f);
  VornObject* muzzle = Child(model, CrcString(0, "muzzle"), 0.25f);
  vehicle->UpdateWorldMatrix(true);

  CWeapon* weapon = CWeapon::CreateFromScene(CrcString(0, "M4"), vehicle);
  ASSERT_NE(weapon, nullptr);
  owned_.push_back(weapon);
  EXPECT_EQ(weapon->Parent(), turret);
  EXPECT_EQ(model->Parent(), weapon);
  EXPECT_EQ(weapon->Local().m[13], 1.5f);
  // The weapon has taken over the model's offset of 1.5, so the model's own matrix must become
  // identity or the offset would count twice.
  EXPECT_EQ(model->Local().m[13], 0.0f);
  EXPECT_EQ(model->Local().m[0], 1.0f);
  EXPECT_EQ(weapon->NameHash(), m4->nameHash);
  EXPECT_EQ(weapon->muzzleNode, muzzle);
  // The muzzle stays where it was in the world.
  EXPECT_FLOAT_EQ(weapon->GetMuzzleMatrix().m[13], 3.75f);
  // Saved with its owner: no object id of its own.
  EXPECT_EQ(CSerializable::GetIdWord(weapon), CSerializable::kNoIdWord);
}

TEST_F(WeaponFromSceneTest, ACannonFlashStandsInForAMissingMuzzleAndAMissingModelGivesNoWeapon) {
  const CWeaponRecord* m4 = GetWeaponRecord(1);
  VornObject* vehicle = Root();
  VornObject* model = Child(vehicle, m4->modelHash);
  VornObject* flash = Child(model, CrcString(0, "CannonBarrelFlashBig"), 0.5f);
  CWeapon* weapon = CWeapon::CreateFromScene(CrcString(0, "M4"), vehicle);
  ASSERT_NE(weapon, nullptr);
  owned_.push_back(weapon);
  EXPECT_EQ(weapon->muzzleNode, flash);

  VornObject* bare = Root();
  Child(bare, CrcString(0, "something_else"));
  // Each call fails for a different reason: no node with the M4's model hash, an unknown weapon
  // name, and no scene at all.
  EXPECT_EQ(CWeapon::CreateFromScene(CrcString(0, "M4"), bare), nullptr);
  EXPECT_EQ(CWeapon::CreateFromScene(CrcString(0, "no_such_weapon"), vehicle), nullptr);
  EXPECT_EQ(CWeapon::CreateFromScene(CrcString(0, "M4"), nullptr), nullptr);
}

TEST_F(WeaponFromSceneTest, WithoutTheirNodesTheMatricesAreAllZero) {
  CSerializableIdsOff ids_off;
  auto* mounted = new CMountedWeapon(1);
  owned_.push_back(mounted);
  for (int i = 0; i < 16; ++i) {
    // The matrix is zero, not identity, and does not fall back to the weapon's own place as
    // GetMuzzlePosition does. Element 15 is 0 too, which sets it apart from the matrix of a placed
    // node.
    EXPECT_EQ(mounted->GetMuzzleMatrix().m[i], 0.0f) << i;
    EXPECT_EQ(mounted->GetGunnerPositionMatrix().m[i], 0.0f) << i;
  }
}

}  // namespace
