// The information bar's ammunition: the percentage and the second kind's
// count read the pool the weapon draws from, which for a soldier is his
// team's pool unless the weapon carries one of its own.
#include <gtest/gtest.h>

#include "ai/ai_team.h"
#include "core/text/crc_string.h"
#include "hud/unit_roster.h"
#include "world/ammo_pool.h"
#include "world/weapon.h"
#include "world/weapon_record.h"

namespace {

TEST(RosterInfoBarTest, TheWeaponDrawsFromItsOwnPoolElseItsTeams) {
  CWeaponRecord record{};
  CWeapon weapon{3};
  weapon.record = &record;
  CAITeam team(CrcStringConst("Alpha"));
  CAmmoPool team_pool;
  team.SetAmmoPool(&team_pool, false);
  EXPECT_EQ(team.GetWeaponAmmoPool(&weapon), &team_pool);
  EXPECT_EQ(team.GetWeaponAmmoPool(nullptr), &team_pool);
  CAmmoPool own_pool;
  weapon.SetAmmoPool(&own_pool);
  EXPECT_EQ(team.GetWeaponAmmoPool(&weapon), &own_pool);
  // Without a soldier only the weapon's own pool is known.
  EXPECT_EQ(SoldierWeaponAmmoPool(nullptr, &weapon), &own_pool);
  EXPECT_EQ(SoldierWeaponAmmoPool(nullptr, nullptr), nullptr);
  weapon.SetAmmoPool(nullptr);
  team.SetAmmoPool(nullptr, false);
}

TEST(RosterInfoBarTest, ThePercentageAndTheSecondCountReadThePoolGiven) {
  struct Case {
    const char* name;
    int32_t bullet_kind;
    int32_t count, allotted;
    bool with_pool;
    int32_t percent;
  };
  const Case cases[] = {
      {"full", 0, 200, 200, true, 100},
      {"199 of 200 rounds up", 0, 199, 200, true, 100},
      {"198 of 200", 0, 198, 200, true, 99},
      {"empty", 0, 0, 200, true, 0},
      {"no pool", 0, 200, 200, false, 0},
      {"no bullets", -1, 200, 200, true, 0},
      {"kind past the table", CAmmoPool::kKinds, 200, 200, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CWeaponRecord record{};
    record.bulletAmmoKind = c.bullet_kind;
    record.launcherAmmoKind = 4;
    CWeapon weapon{3};
    weapon.record = &record;
    CAmmoPool pool;
    if (c.bullet_kind >= 0 && c.bullet_kind < CAmmoPool::kKinds) {
      pool.allotted[c.bullet_kind] = c.allotted;
      pool.current[c.bullet_kind] = c.count;
    }
    pool.Set(4, 21);
    const CAmmoPool* given = c.with_pool ? &pool : nullptr;
    EXPECT_EQ(GetSoldierWeaponAmmoPercent(&weapon, given), c.percent);
    EXPECT_EQ(GetWeaponSecondaryCount(&weapon, given), c.with_pool ? 21 : 0);
  }
  EXPECT_EQ(GetSoldierWeaponAmmoPercent(nullptr, nullptr), 0);
}

}  // namespace
