// The score weights of "score.ini": each statistic's key read into its
// weight, a missing key weighing 0 (also after an earlier read gave it a
// value), a file that is not there leaving the weights as they were, and a
// new faction row reading the file again.
#include <gtest/gtest.h>

#include <cstring>

#include "core/text/crc_string.h"
#include "rules/rules_services.h"
#include "rules_test_support.h"

namespace {

constexpr uint32_t kScoreWeightsAllies = CrcStringConst("Allies");

class ScoreWeightsTest : public ::testing::Test {
 protected:
  void SetUp() override { Clear(); }
  void TearDown() override { Clear(); }
  static void Clear() {
    CScoreKeeper& keeper = CScoreKeeper::Get();
    keeper.Reset();
    for (int32_t& weight : keeper.stat_weights) weight = 0;
  }
};

TEST_F(ScoreWeightsTest, TheStatisticsAreNamedByIdAsTheFileKeysThem) {
  EXPECT_STREQ(CScoreKeeper::StatisticName(0), "INJURED_ENEMY");
  EXPECT_STREQ(CScoreKeeper::StatisticName(2), "KILLED_ENEMY");
  EXPECT_STREQ(CScoreKeeper::StatisticName(8), "KILLED_CIVILIAN");
  EXPECT_STREQ(CScoreKeeper::StatisticName(CScoreKeeper::kStatDown), "RECEIVED_INCAPACITATION");
  EXPECT_STREQ(CScoreKeeper::StatisticName(CScoreKeeper::kStatDead), "RECEIVED_CASUALTY");
  EXPECT_STREQ(CScoreKeeper::StatisticName(27), "PLAYER_MISSION_TIME");
  EXPECT_EQ(CScoreKeeper::StatisticName(-1), nullptr);
  EXPECT_EQ(CScoreKeeper::StatisticName(28), nullptr);
}

TEST_F(ScoreWeightsTest, TwoKeysWeighTheirStatisticsAndEveryOtherWeighsNothing) {
  CScoreKeeper& keeper = CScoreKeeper::Get();
  for (int32_t& weight : keeper.stat_weights) weight = 7;
  {
    MountedFiles file("score.ini", "[SCORE]\nKILLED_CIVILIAN = -50\nKILLED_ENEMY = 10\n");
    ASSERT_TRUE(keeper.LoadScoreWeights());
  }
  for (int stat = 0; stat < CScoreKeeper::kWeightedStatCount; ++stat)
    EXPECT_EQ(keeper.stat_weights[stat], stat == 2   ? 10
                                         : stat == 8 ? -50
                                                     : 0)
        << CScoreKeeper::StatisticName(stat);
  // A faction with three enemy kills, one civilian kill and no achieved
  // objective scores -20.
  keeper.AddFactionRow(kScoreWeightsAllies);
  keeper.AddStat(kStatKilledEnemy, 3, kScoreWeightsAllies);
  keeper.AddStat(kStatKilledCivilian, 1, kScoreWeightsAllies);
  keeper.UpdateTotals();
  EXPECT_EQ(keeper.FactionTotal(kScoreWeightsAllies), -20);
}

TEST_F(ScoreWeightsTest, AKeyRemovedWeighsNothingAndAMissingFileChangesNothing) {
  CScoreKeeper& keeper = CScoreKeeper::Get();
  {
    MountedFiles file("score.ini", "[SCORE]\nKILLED_ENEMY = 10\nBULLETS_USED = -1\n");
    ASSERT_TRUE(keeper.LoadScoreWeights());
  }
  EXPECT_EQ(keeper.stat_weights[17], -1);
  {
    MountedFiles file("score.ini", "[SCORE]\nKILLED_ENEMY = 12\n");
    ASSERT_TRUE(keeper.LoadScoreWeights());
  }
  EXPECT_EQ(keeper.stat_weights[2], 12);
  EXPECT_EQ(keeper.stat_weights[17], 0);
  // Keys of another section, and a value that is no number, weigh 0.
  {
    MountedFiles file("score.ini", "[OTHER]\nKILLED_ENEMY = 3\n[SCORE]\nBULLETS_USED = many\n");
    ASSERT_TRUE(keeper.LoadScoreWeights());
  }
  EXPECT_EQ(keeper.stat_weights[2], 0);
  EXPECT_EQ(keeper.stat_weights[17], 0);
  keeper.stat_weights[2] = 12;
  EXPECT_FALSE(keeper.LoadScoreWeights("score_missing.ini"));
  EXPECT_EQ(keeper.stat_weights[2], 12);
}

TEST_F(ScoreWeightsTest, EachNewFactionRowReadsTheFileAgain) {
  CScoreKeeper& keeper = CScoreKeeper::Get();
  {
    MountedFiles file("score.ini", "[SCORE]\nRECEIVED_CASUALTY = -30\n");
    keeper.AddFactionRow(kScoreWeightsAllies);
  }
  EXPECT_EQ(keeper.stat_weights[CScoreKeeper::kStatDead], -30);
  {
    MountedFiles file("score.ini", "[SCORE]\nRECEIVED_CASUALTY = -40\n");
    keeper.AddFactionRow(CrcStringConst("Axis"));
  }
  EXPECT_EQ(keeper.stat_weights[CScoreKeeper::kStatDead], -40);
  EXPECT_EQ(keeper.faction_count, 2);
}

}  // namespace
