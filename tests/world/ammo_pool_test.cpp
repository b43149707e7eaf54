/*
 * Runs a pool that keeps two counts per ammunition kind, the rounds held now and the allotment
 * that bounds a refill, through its single operations and then through the code that draws on it.
 * Weapon reloads, cheats and the network mode change what a withdrawal does, while merging,
 * splitting and serializing move both counts together. Cheat switches and session mode are global,
 * so the fixture puts them back after each test; the pool itself is new each time.
 */
#include "world/ammo_pool.h"

#include <gtest/gtest.h>

#include "ai/ai_team.h"
#include "app/cheat_codes.h"
#include "app/level/level_start.h"
#include "core/serial/bit_buffer.h"
#include "net/net_session.h"
#include "world/weapon.h"
#include "world/weapon_record.h"

namespace {

class AmmoPoolTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // These outlive the fixture. The network test, for one, ends in mode 6, which would turn the
    // cheats off for a cheat test run after it.
    SetUnlimitedAmmo(false);
    SetUnlimitedGrenades(false);
    CNetSession::Get().mode = 0;
  }
  CAmmoPool pool_;
};

TEST_F(AmmoPoolTest, AddCapsGrenadesAtNinetyNineAndNeverGoesBelowZero) {
  pool_.Add(4, 150);
  EXPECT_EQ(pool_.current[4], 99);
  EXPECT_EQ(pool_.allotted[4], 99);
  pool_.Add(0, 150);
  EXPECT_EQ(pool_.current[0], 150);
  EXPECT_EQ(pool_.allotted[0], 150);
  // From 150 the sum would be -850; both counts stop at 0.
  pool_.Add(0, -1000);
  EXPECT_EQ(pool_.current[0], 0);
  EXPECT_EQ(pool_.allotted[0], 0);
  pool_.Set(6, 500);
  EXPECT_EQ(pool_.current[6], 99);
  pool_.Set(2, -3);  // no lower clamp
  EXPECT_EQ(pool_.allotted[2], -3);
}

TEST_F(AmmoPoolTest, RefillsStayWithinTheAllotment) {
  pool_.Add(0, 30);
  pool_.ClampedAdd(0, 10);  // current equals allotted: nothing changes
  EXPECT_EQ(pool_.current[0], 30);
  ASSERT_TRUE(pool_.Consume(0, 25));
  EXPECT_EQ(pool_.current[0], 5);
  // 5 + 100 stops at the allotment of 30.
  pool_.ClampedAdd(0, 100);
  EXPECT_EQ(pool_.current[0], 30);
  // Lowering the allotment to 30 - 12 = 18 also pulls the held 30 down to 18, so held rounds don't
  // stay above it.
  pool_.ReduceAllotment(0, 12);
  EXPECT_EQ(pool_.allotted[0], 18);
  EXPECT_EQ(pool_.current[0], 18);
  pool_.ReduceAllotment(0, 100);
  EXPECT_EQ(pool_.allotted[0], 0);
  pool_.AddCapped(5, 500);  // grenades cap at 99, not at the allotment
  EXPECT_EQ(pool_.current[5], 99);
  // Kind 1 has no allotment, so its cap is 0 and none of the 500 go in.
  pool_.AddCapped(1, 500);
  EXPECT_EQ(pool_.current[1], 0);
}

TEST_F(AmmoPoolTest, ConsumeRefusesAnEmptyKindAndNeverGoesNegative) {
  EXPECT_FALSE(pool_.Consume(0, 1));
  pool_.Add(0, 3);
  // True means that the kind had something to give, not that the whole amount was met: 10 are
  // asked for and the 3 held are taken.
  EXPECT_TRUE(pool_.Consume(0, 10));
  EXPECT_EQ(pool_.current[0], 0);
  EXPECT_FALSE(pool_.Consume(0, 1));
  EXPECT_TRUE(pool_.IsLow(0));
}

TEST_F(AmmoPoolTest, KindsOutsideTheTableAreIgnored) {
  const CAmmoPool before = pool_;
  // -1 is what the lookups give for "no kind", and 18 is the first index past the table.
  for (int kind : {-1, 18, 34, -100}) {
    pool_.Add(kind, 5);
    pool_.Set(kind, 5);
    pool_.ClampedAdd(kind, 5);
    pool_.ReduceAllotment(kind, 5);
    pool_.AddCapped(kind, 5);
    EXPECT_FALSE(pool_.Consume(kind, 1)) << kind;
    EXPECT_EQ(pool_.GetCount(kind), 0) << kind;
    EXPECT_EQ(pool_.GetAllotted(kind), 0) << kind;
    EXPECT_FALSE(pool_.IsLow(kind)) << kind;
  }
  for (int kind = 0; kind < CAmmoPool::kKinds; ++kind) {
    EXPECT_EQ(pool_.current[kind], before.current[kind]);
    EXPECT_EQ(pool_.allotted[kind], before.allotted[kind]);
  }
}

// Weapons 34 to 36 have no bullet kind (-1): reloading one takes nothing from
// the pool and touches no slot outside it.
TEST_F(AmmoPoolTest, ReloadingAWeaponWithoutABulletKindTakesNothing) {
  ResetWeaponRecords();
  // Seven in every slot makes a withdrawal from any of them show.
  for (int kind = 0; kind < CAmmoPool::kKinds; ++kind) pool_.Add(kind, 7);
  const CAmmoPool before = pool_;
  for (int id : {34, 35, 36}) {
    ASSERT_NE(GetWeaponRecord(id), nullptr) << id;
    ASSERT_EQ(GetWeaponRecord(id)->bulletAmmoKind, -1) << id;
    CSerializableIdsOff ids_off;
    auto* weapon = new CWeapon(id);
    weapon->magazineCount = 0;
    weapon->ammoPool = &pool_;
    weapon->Reload();
    EXPECT_EQ(weapon->magazineCount, 0) << id;
    weapon->ammoPool = nullptr;
    weapon->Release();
  }
  for (int kind = 0; kind < CAmmoPool::kKinds; ++kind) {
    EXPECT_EQ(pool_.current[kind], before.current[kind]);
    EXPECT_EQ(pool_.allotted[kind], before.allotted[kind]);
  }
}

TEST_F(AmmoPoolTest, UnlimitedCheatsCoverTheirKindsOnly) {
  pool_.Add(0, 10);
  pool_.Add(4, 2);
  SetUnlimitedAmmo(true);
  EXPECT_TRUE(pool_.Consume(0, 5));
  EXPECT_EQ(pool_.current[0], 10);
  EXPECT_EQ(pool_.GetCount(0), 10);
  EXPECT_FALSE(pool_.Consume(3, 1));  // nothing allotted: still refused
  EXPECT_EQ(pool_.GetCount(3), 0);
  EXPECT_TRUE(pool_.Consume(4, 1));   // grenades are not ammunition
  EXPECT_EQ(pool_.current[4], 1);
  SetUnlimitedGrenades(true);
  EXPECT_TRUE(pool_.Consume(4, 1));
  EXPECT_EQ(pool_.current[4], 1);
  // Under the cheat the count reported is the allotment of 2, although only 1 is held.
  EXPECT_EQ(pool_.GetCount(4), 2);
}

TEST_F(AmmoPoolTest, UnlimitedFlagsAreOffInNetworkGames) {
  pool_.Add(0, 10);
  SetUnlimitedAmmo(true);
  SetUnlimitedGrenades(true);
  for (uint32_t mode : {3u, 4u, 6u}) {
    CNetSession::Get().mode = mode;
    EXPECT_FALSE(UnlimitedAmmo()) << mode;
    EXPECT_FALSE(UnlimitedGrenades()) << mode;
  }
  // The mode is still 6 here, so 4 rounds are really taken although both switches are on.
  EXPECT_TRUE(pool_.Consume(0, 4));
  EXPECT_EQ(pool_.current[0], 6);
}

TEST_F(AmmoPoolTest, MergeAddsAndCapsAtTheNewAllotment) {
  CAmmoPool a, b;
  a.allotted[0] = 10;
  a.current[0] = 8;
  b.allotted[0] = 5;
  b.current[0] = 7;
  EXPECT_EQ(pool_.Merge(a, b), &pool_);
  EXPECT_EQ(pool_.allotted[0], 15);
  // 8 + 7 just meets the new allotment of 10 + 5, so the 2 rounds that b held above its own
  // allotment are kept.
  EXPECT_EQ(pool_.current[0], 15);
}

TEST_F(AmmoPoolTest, SplitHalvesSharedKindsAndHandsEachTeamItsPool) {
  CAITeam alpha(1), bravo(2);
  pool_.Add(0, 7);   // used by every team: 4 and 3
  pool_.Add(9, 6);   // used by neither (no member holds a weapon of it): halved
  CAmmoPool::Split(pool_, &alpha, &bravo);
  ASSERT_NE(alpha.GetAmmoPool(), nullptr);
  ASSERT_NE(bravo.GetAmmoPool(), nullptr);
  // The odd round goes to the first team, and the allotments split the same way. The source pool
  // ends at 0, so no round exists twice.
  EXPECT_EQ(alpha.GetAmmoPool()->current[0], 4);
  EXPECT_EQ(bravo.GetAmmoPool()->current[0], 3);
  EXPECT_EQ(alpha.GetAmmoPool()->allotted[0], 4);
  EXPECT_EQ(bravo.GetAmmoPool()->allotted[0], 3);
  EXPECT_EQ(alpha.GetAmmoPool()->current[9], 3);
  EXPECT_EQ(bravo.GetAmmoPool()->current[9], 3);
  EXPECT_EQ(pool_.current[0], 0);
  EXPECT_EQ(pool_.allotted[9], 0);
  EXPECT_NE(alpha.team_flags & kTeamOwnsAmmo, 0u);
  EXPECT_NE(bravo.team_flags & kTeamOwnsAmmo, 0u);
}

TEST_F(AmmoPoolTest, SerializeRoundTripsAndRefusesAShortStream) {
  // Gives each kind its own value from -5 to 46, below the grenade cap, so a swapped slot or a
  // lost sign would show.
  for (int kind = 0; kind < CAmmoPool::kKinds; ++kind) pool_.Set(kind, kind * 3 - 5);
  // 64 bits for each of 18 kinds is 144 bytes, which the write fills exactly.
  CBitBuffer stream(64 * 18 / 8);
  ASSERT_TRUE(pool_.Serialize(stream, true));
  EXPECT_EQ(stream.GetPosition(), 64u * 18u);
  stream.SetPosition(0);
  CAmmoPool copy;
  ASSERT_TRUE(copy.Serialize(stream, false));
  for (int kind = 0; kind < CAmmoPool::kKinds; ++kind) {
    EXPECT_EQ(copy.current[kind], pool_.current[kind]);
    EXPECT_EQ(copy.allotted[kind], pool_.allotted[kind]);
  }
  // Starting 8 bits in leaves the stream one byte short. The read fails and kind 0 stays at 0,
  // although enough bits for it were there.
  stream.SetPosition(8);
  CAmmoPool refused;
  EXPECT_FALSE(refused.Serialize(stream, false));
  EXPECT_EQ(refused.current[0], 0);
}

TEST(GrenadeTypeTest, MapsTheTwoHandGrenades) {
  // The order is crossed: type 2 gives kind 4 and type 1 gives kind 5. Other types give -1, which
  // the pool ignores.
  EXPECT_EQ(GrenadeTypeToAmmoKind(2), 4);
  EXPECT_EQ(GrenadeTypeToAmmoKind(1), 5);
  EXPECT_EQ(GrenadeTypeToAmmoKind(0), -1);
  EXPECT_EQ(GrenadeTypeToAmmoKind(3), -1);
}

}  // namespace
