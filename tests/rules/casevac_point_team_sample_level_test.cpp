// A casualty-evacuation point and fire team Alpha on the sample level
// "outpost": whether the team needs the point's ammunition (its pool short,
// a member's magazine short, or neither), whether it needs the point's
// healing (nobody carries a casualty), and the restock filling the short
// magazine from the team's pool before the point tops the pool up.
#include <gtest/gtest.h>

#include "ai/actions/sample_delta_team.h"
#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "app/level/sample_level_log_test.h"
#include "core/text/crc_string.h"
#include "rules/casevac_point.h"
#include "world/weapon.h"
#include "world/weapon_record.h"

namespace {

class CasevacPointTeamSampleLevelTest : public SampleLevelLogTest {};

TEST_F(CasevacPointTeamSampleLevelTest, AlphaNeedsRestockOnlyWhenShortAndHealingOnlyWhenCarrying) {
  StartUp();
  EnterGame("outpost");
  CAITeam* alpha = CAIManager::Get().FindTeamByName(CrcStringConst("Alpha"));
  ASSERT_NE(alpha, nullptr);
  CAmmoPool* pool = alpha->GetAmmoPool();
  ASSERT_NE(pool, nullptr);
  CAISoldier* rifleman = FindSampleSoldierNamed("soldier_a");
  ASSERT_NE(rifleman, nullptr);
  CWeapon* rifle = rifleman->GetCurrentWeapon();
  ASSERT_NE(rifle, nullptr);
  ASSERT_FALSE(rifle->CanReload()) << "the magazine starts full";

  CCasevacPoint point;
  point.Reset();
  point.always_stocked = 1;
  point.auto_heal = 1;
  for (int kind = 0; kind < CAmmoPool::kKinds; ++kind) point.stock.current[kind] = point.stock.allotted[kind] = 50;
  CCasevacPoint empty_handed;
  empty_handed.Reset();
  empty_handed.auto_heal = 1;

  // Full pool, full magazines: nothing to take; nobody carries a casualty.
  EXPECT_FALSE(point.TeamNeedsRestock(alpha));
  EXPECT_FALSE(point.TeamNeedsHealing(alpha));
  EXPECT_FALSE(point.TeamNeedsHealing(nullptr));
  // A short magazine: the point is needed, unless it cannot restock.
  rifle->magazineCount -= 5;
  EXPECT_TRUE(point.TeamNeedsRestock(alpha));
  EXPECT_FALSE(empty_handed.TeamNeedsRestock(alpha));
  // The restock fills the magazine from the pool, then the pool from the
  // point: the point gives the five rounds the pool lent.
  ASSERT_NE(rifle->record, nullptr);
  const int kind = rifle->record->bulletAmmoKind;
  ASSERT_GE(kind, 0);
  ASSERT_LT(kind, CAmmoPool::kKinds);
  const int32_t pool_before = pool->current[kind];
  int32_t moved = 0;
  ASSERT_TRUE(point.RestockTeam(alpha, &moved));
  EXPECT_FALSE(rifle->CanReload());
  EXPECT_EQ(pool->current[kind], pool_before);
  EXPECT_EQ(moved, 5);
  EXPECT_EQ(point.stock.current[kind], 45);
  EXPECT_FALSE(point.TeamNeedsRestock(alpha));
  // A short pool.
  pool->current[kind] -= 20;
  EXPECT_TRUE(point.TeamNeedsRestock(alpha));
  EXPECT_FALSE(empty_handed.RestockTeam(alpha, &moved));
  EXPECT_EQ(moved, 0);
}

}  // namespace
