// A weapon's value passes and a mounted weapon's gunner reference: what is
// written reads back and writes the same bits again, and a reference to an
// object of the wrong kind is dropped on reading.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "ai/core_registry.h"
#include "core/serial/bit_buffer.h"
#include "core/serial/object_ref.h"
#include "world/core.h"
#include "world/mounted_weapon.h"
#include "world/weapon.h"
#include "world/weapon_record.h"

namespace {

uint32_t Bits(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// Ids on: references travel as object ids.
class WeaponSerializeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = CSerializable::SetIdsOn(true);
    CCoreRegistry::Reset();
    ResetWeaponRecords();
  }
  void TearDown() override {
    for (auto it = owned_.rbegin(); it != owned_.rend(); ++it) (*it)->Release();
    CCoreRegistry::Reset();
    CSerializable::SetIdsOn(previous_);
  }
  template <class T>
  T* Own(T* object) {
    owned_.push_back(object);
    return object;
  }
  std::vector<VornObject*> owned_;
  bool previous_ = false;
};

TEST_F(WeaponSerializeTest, PassFourReadBackIntoAFreshWeaponWritesTheSameBits) {
  auto* target = Own(new CGameObject);
  auto* weapon = Own(new CWeapon(1));
  weapon->magazineCount = 17;
  weapon->launcherLoaded = 1;
  weapon->fireMode = CWeapon::kFireModePrecision;
  weapon->shotsLeft = 3;
  weapon->shotTimer = 0.25f;
  weapon->burstPause = 1.5f;
  weapon->burstTarget[0] = 4.0f;
  weapon->burstTarget[1] = -2.0f;
  weapon->burstTarget[2] = 0.5f;
  weapon->spread = 0.125f;
  weapon->burstTimer = 0.75f;
  weapon->burstUnit = target;
  CBitBuffer first(256);
  weapon->Serialize(first, 4);
  const uint32_t bits = first.GetPosition();
  // Ten values, a null projectile reference, the burst clock and the unit.
  EXPECT_EQ(bits, 10u * 32u + 1u + 32u + 1u + CSerializable::IdWidth());

  auto* copy = Own(new CWeapon(1));
  ASSERT_TRUE(first.SetPosition(0));
  copy->Serialize(first, 5);
  EXPECT_EQ(first.GetPosition(), bits);
  EXPECT_EQ(copy->magazineCount, 17);
  EXPECT_EQ(copy->launcherLoaded, 1);
  EXPECT_EQ(copy->fireMode, CWeapon::kFireModePrecision);
  EXPECT_EQ(copy->shotsLeft, 3);
  EXPECT_EQ(copy->shotTimer, 0.25f);
  EXPECT_EQ(copy->burstPause, 1.5f);
  EXPECT_EQ(copy->burstTarget[1], -2.0f);
  EXPECT_EQ(copy->spread, 0.125f);
  EXPECT_EQ(copy->burstTimer, 0.75f);
  EXPECT_EQ(copy->burstUnit, target);
  EXPECT_EQ(copy->LoadedProjectile(), nullptr);

  CBitBuffer second(256);
  copy->Serialize(second, 4);
  ASSERT_EQ(second.GetPosition(), bits);
  EXPECT_EQ(std::memcmp(first.Data(), second.Data(), (bits + 7) / 8), 0);
}

// A saved stream whose projectile reference names an object that is no
// projectile, and whose burst clock is not a number: the weapon holds no
// projectile and its clock starts from 0.
TEST_F(WeaponSerializeTest, AProjectileReferenceToAnotherKindAndABadClockAreDropped) {
  auto* other = Own(new CGameObject);
  CBitBuffer stream(256);
  for (int i = 0; i < 10; ++i) stream.WriteBits(0, 32);
  WriteObjectRef(stream, other);
  stream.WriteBits(Bits(std::numeric_limits<float>::quiet_NaN()), 32);
  WriteObjectRef(stream, nullptr);
  const uint32_t bits = stream.GetPosition();

  auto* weapon = Own(new CWeapon(1));
  weapon->burstTimer = 3.0f;
  ASSERT_TRUE(stream.SetPosition(0));
  weapon->Serialize(stream, 5);
  EXPECT_EQ(stream.GetPosition(), bits);
  EXPECT_EQ(weapon->loadedProjectileId, 0u);
  EXPECT_EQ(weapon->LoadedProjectile(), nullptr);
  EXPECT_EQ(weapon->burstTimer, 0.0f);
}

// The gunner travels in the reference passes; only a core is taken as the
// gunner when read back.
TEST_F(WeaponSerializeTest, TheGunnerReadInPassThreeMustBeACore) {
  CSoldierCore core;
  auto* weapon = Own(new CMountedWeapon(1));
  weapon->SetGunner(&core);
  ASSERT_EQ(weapon->Gunner(), &core);
  CBitBuffer stream(64);
  weapon->Serialize(stream, 2);
  const uint32_t bits = stream.GetPosition();

  auto* reader = Own(new CMountedWeapon(1));
  ASSERT_TRUE(stream.SetPosition(0));
  reader->Serialize(stream, 3);
  EXPECT_EQ(stream.GetPosition(), bits);
  EXPECT_EQ(reader->Gunner(), &core);

  // A reference to a plain game object (a damaged or hostile stream).
  auto* not_a_core = Own(new CGameObject);
  CBitBuffer bad(64);
  WriteObjectRef(bad, not_a_core);
  ASSERT_TRUE(bad.SetPosition(0));
  reader->Serialize(bad, 3);
  EXPECT_EQ(reader->Gunner(), nullptr);
  EXPECT_EQ(reader->gunnerCoreId, 0u);
}

}  // namespace
