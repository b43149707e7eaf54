// The burst-kill counter: bursts of 4 to 7 kills by grenade, rocket or tank
// shot within 0.2 seconds of the burst's first kill, the player's own
// victims left out, the feat's 8-bit count wrapping.
#include <gtest/gtest.h>

#include <vector>

#include "core/text/crc_string.h"
#include "rules/feat_rules.h"
#include "score_test_support.h"

namespace {

class BurstKillCounterTest : public ScoreKeeperTestBase {
 protected:
  void SetUp() override {
    ScoreKeeperTestBase::SetUp();
    Player(1, kScoreAllies);
    me_ = Unit(kScoreAllies, 1);
    enemy_ = Unit(kScoreAxis, -1);
    own_ = Unit(kScoreAllies, 1);
  }
  // The counter's feat count after one evaluation of the kills given.
  uint8_t Count(const std::vector<float>& times, CCore* victim = nullptr) {
    for (float t : times) Hit(me_, victim != nullptr ? victim : enemy_, t, kWeaponGrenade);
    CScoreTarget* record = CScoreKeeper::Get().FindOrCreatePlayer(1);
    CBurstKillCounter counter;
    counter.Evaluate(record);
    return record->GetFeatCount(counter.Feat());
  }
  CCore* me_ = nullptr;
  CCore* enemy_ = nullptr;
  CCore* own_ = nullptr;
};

TEST_F(BurstKillCounterTest, BurstsOfFourToSevenWithinAFifthOfASecondCountOnce) {
  const struct {
    const char* what;
    std::vector<float> times;
    uint8_t count;
  } cases[] = {
      {"four up to 0.2 s", {0.0f, 0.1f, 0.15f, 0.2f}, 1},
      {"a fifth at 0.25 s opens a burst of one", {0.0f, 0.1f, 0.15f, 0.2f, 0.25f}, 1},
      {"eight", {0.0f, 0.02f, 0.04f, 0.06f, 0.08f, 0.1f, 0.12f, 0.14f}, 0},
      {"three", {0.0f, 0.1f, 0.2f}, 0},
      {"two bursts of four", {1.0f, 1.05f, 1.1f, 1.15f, 3.0f, 3.05f, 3.1f, 3.15f}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    EXPECT_EQ(Count(c.times), c.count);
  }
}

TEST_F(BurstKillCounterTest, TheFeatIsThirtyOneAndOwnVictimsAndBulletsDoNotCount) {
  CBurstKillCounter counter;
  EXPECT_EQ(counter.Feat(), 31);
  EXPECT_EQ(Count({0.0f, 0.05f, 0.1f, 0.15f}, own_), 0);
  for (int kind = 0; kind < 8; ++kind) EXPECT_EQ(IsKillEventKind(kind), kind >= 2 && kind <= 4) << kind;
}

TEST_F(BurstKillCounterTest, TheFeatCountWrapsPast255) {
  CScoreTarget* record = CScoreKeeper::Get().FindOrCreatePlayer(1);
  CBurstKillCounter counter;
  record->feat_counts[counter.Feat()] = 255;
  IncrementScoreStat(counter, record);
  EXPECT_EQ(record->GetFeatCount(counter.Feat()), 0);
  IncrementScoreStat(counter, nullptr);  // no record: nothing
  // The inert counter of the same feat counts nothing.
  CInertScoreCounter inert(counter.Feat());
  Hit(me_, enemy_, 0.0f, kWeaponGrenade);
  inert.Evaluate(record);
  EXPECT_EQ(record->GetFeatCount(counter.Feat()), 0);
}

}  // namespace
