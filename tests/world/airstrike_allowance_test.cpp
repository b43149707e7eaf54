#include <gtest/gtest.h>

#include "app/cheat_codes.h"
#include "app/level/level_start.h"
#include "core/text/crc_string.h"
#include "world/world_services.h"

namespace {

class AirstrikeAllowanceTest : public ::testing::Test {
 protected:
  void SetUp() override { strikes_.ResetForLevel(); }
  void TearDown() override {
    strikes_.ResetForLevel();
    SetUnlimitedAmmo(false);
    CCheatCodeManager::Get().SetFlags(kCheatUnlimitedAmmo, false);
  }
  CAirstrike& strikes_ = CAirstrike::Get();
  const uint32_t allies_ = CrcStringConst("Allies");
  const uint32_t enemy_ = CrcStringConst("Enemy");
};

// Grants and sets in order, each followed by the faction's count; the other
// faction, never granted anything, answers 0 throughout.
TEST_F(AirstrikeAllowanceTest, GrantsAddOrSetAndAFactionNeverGrantedAnswersZero) {
  struct Step {
    int32_t amount;
    bool set;
    int32_t count;
  };
  const Step steps[] = {{3, false, 3}, {2, false, 5}, {1, true, 1}, {0, true, 0}, {-4, false, -4}, {2, true, 2}};
  EXPECT_EQ(strikes_.GetCountForFaction(allies_), 0);
  for (const Step& step : steps) {
    strikes_.AddAllowance(allies_, step.amount, step.set);
    EXPECT_EQ(strikes_.GetCountForFaction(allies_), step.count) << step.amount << (step.set ? " set" : " add");
    EXPECT_EQ(strikes_.GetAllowance(allies_), step.count);
    EXPECT_EQ(strikes_.GetCountForFaction(enemy_), 0);
  }
  // One list entry per faction, however often it was granted.
  EXPECT_EQ(strikes_.allowances.size(), 1u);
}

TEST_F(AirstrikeAllowanceTest, TheFirstMatchingEntryWinsAndTheLevelResetEmptiesTheList) {
  strikes_.allowances.push_back({enemy_, 7});
  strikes_.allowances.push_back({allies_, 4});
  strikes_.allowances.push_back({allies_, 9});
  EXPECT_EQ(strikes_.GetCountForFaction(allies_), 4);
  EXPECT_EQ(strikes_.GetCountForFaction(enemy_), 7);
  strikes_.ResetForLevel();
  EXPECT_TRUE(strikes_.allowances.empty());
  EXPECT_EQ(strikes_.GetCountForFaction(allies_), 0);
}

// Under the unlimited-ammunition cheat (flag 0x80) or the game-state switch
// every faction answers 999, a faction never granted too; the list itself
// keeps its counts for when they go off.
TEST_F(AirstrikeAllowanceTest, UnlimitedAmmunitionAnswers999ForEveryFaction) {
  strikes_.AddAllowance(allies_, 2, false);
  struct Case {
    bool cheat;
    bool switch_on;
    int32_t allies;
    int32_t enemy;
  };
  const Case cases[] = {{false, false, 2, 0}, {true, false, 999, 999}, {false, true, 999, 999},
                        {true, true, 999, 999}, {false, false, 2, 0}};
  static_assert(kCheatUnlimitedAmmo == 0x80);
  for (const Case& c : cases) {
    CCheatCodeManager::Get().SetFlags(kCheatUnlimitedAmmo, c.cheat);
    SetUnlimitedAmmo(c.switch_on);
    EXPECT_EQ(strikes_.GetCountForFaction(allies_), c.allies) << c.cheat << c.switch_on;
    EXPECT_EQ(strikes_.GetCountForFaction(enemy_), c.enemy) << c.cheat << c.switch_on;
  }
  // Other cheat bits leave the counts alone.
  CCheatCodeManager::Get().SetFlags(~kCheatUnlimitedAmmo, true);
  EXPECT_EQ(strikes_.GetCountForFaction(allies_), 2);
  CCheatCodeManager::Get().SetFlags(~kCheatUnlimitedAmmo, false);
}

}  // namespace
