// The combat tuning of "rules.ini" and the random draws that read it.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "ai/ai_soldier.h"
#include "core/time/game_random.h"
#include "rules_test_support.h"
#include "world/game_object.h"

namespace {

class CombatTuningTest : public RulesTest {
 protected:
  void SetUp() override {
    RulesTest::SetUp();
    kept_state_ = Generator().GetState();
    kept_scripts_state_ = Generator(CGameRandom::kScripts).GetState();
  }
  void TearDown() override {
    Generator().SetState(kept_state_);
    Generator(CGameRandom::kScripts).SetState(kept_scripts_state_);
    RulesTest::TearDown();
  }
  static CRandom& Generator(int number = CGameRandom::kAI) { return CGameRandom::Get().Generator(number); }
  // The generator state whose next draw is x (x a multiple of 2^-32).
  static void NextDrawIs(double x, int number = CGameRandom::kAI) {
    const uint32_t wanted = static_cast<uint32_t>(x * 4294967296.0);
    // Inverse of state * 1664525 + 1013904223 modulo 2^32.
    uint32_t inverse = 1;
    for (int i = 0; i < 5; ++i) inverse *= 2u - CRandom::kMultiplier * inverse;
    Generator(number).SetState((wanted - CRandom::kIncrement) * inverse);
  }
  bool ReadRules(const std::string& text) {
    MountedFiles files("rules.ini", text);
    return Rules().ReadRulesIni();
  }

  uint32_t kept_state_ = 0;
  uint32_t kept_scripts_state_ = 0;
};

TEST_F(CombatTuningTest, TheTableHas73DistinctKeysEachWithItsOwnField) {
  std::set<std::string> names;
  std::set<const float*> fields;
  CombatTuning tuning{};
  for (int i = 0; i < kCombatTuningKeyCount; ++i) {
    const CombatTuningKey& key = CombatTuningKeys()[i];
    names.insert(key.name);
    fields.insert(&key.field(tuning));
    EXPECT_EQ(FindCombatTuningKey(key.name), &key);
  }
  EXPECT_EQ(names.size(), 73u);
  EXPECT_EQ(fields.size(), 73u);
  // The one field no key sets.
  EXPECT_EQ(fields.count(&tuning.unset_value), 0u);
  EXPECT_EQ(FindCombatTuningKey("range_ldr"), nullptr);
  EXPECT_EQ(FindCombatTuningKey(nullptr), nullptr);
}

TEST_F(CombatTuningTest, ASectionAloneGivesEveryDefaultWithTheVerticalAnglesInRadians) {
  ASSERT_TRUE(ReadRules("[Rules]\n"));
  const CombatTuning& t = Rules().rules;
  CombatTuning copy = t;
  for (int i = 0; i < kCombatTuningKeyCount; ++i) {
    const CombatTuningKey& key = CombatTuningKeys()[i];
    const float value = key.field(copy);
    if (std::string(key.name).find("VERTICALANGLE") != std::string::npos) {
      EXPECT_EQ(value, 0.20943952f) << key.name;
    } else {
      EXPECT_EQ(value, key.default_value) << key.name;
    }
  }
  EXPECT_EQ(t.unset_value, 0.0f);
  EXPECT_EQ(t.range_ldr, 15.0f);
  EXPECT_EQ(t.firing_sectordot, 0.95f);
  EXPECT_EQ(t.engaged_uptime[3], 4.0f);
  EXPECT_EQ(t.shield_damage_mult_engaged_easy[2], 1.5f);
  EXPECT_EQ(t.armor_wound_multplier_step, 0.2f);
}

TEST_F(CombatTuningTest, ValuesInTheFileAreUsedAsTheyStandAndBadOnesTakeTheirDefaults) {
  ASSERT_TRUE(
      ReadRules("[Rules]\n"
                "COVER_PROTECTION_VERTICALANGLELOW = 90\n"
                "range_ldr = 22.5\n"           // keys match without regard to case
                "SECURETIMERLOW_HARD = 500\n"  // nothing checks the order of bounds
                "FIRING_SECTORDOT = fast\n"    // not a number: the default
                "UNKNOWN_KEY = 3\n"
                "GRENADE_MAX_RANGE =\n"
                "RANGE_CURIOSITY = nan\n"  // scans, but is no number: the default
                "RANGE_HOTMOVE = -inf\n"
                "SHIELD_RANGE_SHORT = 1e39\n"));
  const CombatTuning& t = Rules().rules;
  EXPECT_EQ(t.cover_protection_verticalanglelow, 1.5707964f);
  EXPECT_EQ(t.cover_protection_verticalanglemed, 0.20943952f);
  EXPECT_EQ(t.range_ldr, 22.5f);
  EXPECT_EQ(t.securetimerlow_hard, 500.0f);
  EXPECT_EQ(t.firing_sectordot, 0.95f);
  EXPECT_EQ(t.grenade_max_range, 10.0f);
  CombatTuning read = t;
  for (const char* name : {"RANGE_CURIOSITY", "RANGE_HOTMOVE", "SHIELD_RANGE_SHORT"}) {
    const CombatTuningKey* key = FindCombatTuningKey(name);
    ASSERT_NE(key, nullptr) << name;
    EXPECT_EQ(key->field(read), key->default_value) << name;
  }
  // A file without the section: every default.
  ASSERT_TRUE(ReadRules("RANGE_LDR = 3\n"));
  EXPECT_EQ(Rules().rules.range_ldr, 15.0f);
}

TEST_F(CombatTuningTest, WithoutTheFileEveryValueIsZeroAndNoCoverIsBuiltEvenAfterALevelThatHadIt) {
  ASSERT_TRUE(ReadRules("[Rules]\nRANGE_LDR = 30\n"));
  EXPECT_EQ(Rules().rules.range_ldr, 30.0f);
  // The next level has no "rules.ini": it starts from the cleared block.
  Rules().flags = 1;
  EXPECT_FALSE(Rules().LoadRules());
  const CombatTuning& t = Rules().rules;
  EXPECT_EQ(t.range_ldr, 0.0f);
  EXPECT_EQ(t.firing_sectordot, 0.0f);
  EXPECT_EQ(t.cover_protection_verticalanglelow, 0.0f);
  EXPECT_EQ(Rules().cover_segments.Count(), 0);
  // The flag's bit 0 is cleared only by a load that read the file.
  EXPECT_EQ(Rules().flags, 1u);
  MountedFiles files("rules.ini", "[Rules]\n");
  EXPECT_TRUE(Rules().LoadRules());
  EXPECT_EQ(Rules().flags, 0u);
  EXPECT_EQ(CCoverQueryCache::Get().timer, 3.0f);
}

TEST_F(CombatTuningTest, SecureTimesComeFromTheDifficultysBoundsWithOneDrawInEveryCase) {
  // The aid countdown of the NPC scripts draws it from the scripts' generator.
  LoadDefaultTuning();
  NextDrawIs(0.5, CGameRandom::kScripts);
  Rules().difficulty = 2;
  EXPECT_EQ(Rules().DrawSecureTime(), 75.0f);
  NextDrawIs(0.5, CGameRandom::kScripts);
  Rules().difficulty = 1;
  EXPECT_EQ(Rules().DrawSecureTime(), 75.0f);
  NextDrawIs(0.5, CGameRandom::kScripts);
  Rules().difficulty = 0;
  EXPECT_EQ(Rules().DrawSecureTime(), 210.0f);
  NextDrawIs(0.5, CGameRandom::kScripts);
  const uint32_t before = Generator(CGameRandom::kScripts).GetState();
  Rules().difficulty = 3;
  EXPECT_EQ(Rules().DrawSecureTime(), 0.0f);
  EXPECT_NE(Generator(CGameRandom::kScripts).GetState(), before);
}

TEST_F(CombatTuningTest, UpAndDuckTimesFollowTheEngagementLevelOfTheLeaderRecord) {
  LoadDefaultTuning();
  Rules().rules.engaged_uptime[0] = 8.0f;
  Rules().rules.engaged_uptime[3] = 2.0f;
  Rules().rules.engaged_ducktime[3] = 3.0f;
  CGameObject unit;
  CAISoldier soldier;
  soldier.SetUnit(&unit);
  CAILeaderRecord& record = soldier.GetLeaderRecord();

  // Level 0: no draw.
  record.engaged_level = 0;
  uint32_t state = Generator().GetState();
  EXPECT_EQ(Rules().DrawEngagedUpTime(&soldier), 0.0f);
  EXPECT_EQ(Rules().DrawEngagedDuckTime(&soldier), 0.0f);
  EXPECT_EQ(Generator().GetState(), state);
  // Flag bit 7: 10 seconds up, no draw; the duck time does not look at it.
  record.flags |= 0x80;
  record.engaged_level = 2;
  EXPECT_EQ(Rules().DrawEngagedUpTime(&soldier), 10.0f);
  EXPECT_EQ(Generator().GetState(), state);
  record.flags &= ~0x80u;

  NextDrawIs(0.5);
  record.engaged_level = 1;
  EXPECT_EQ(Rules().DrawEngagedUpTime(&soldier), 8.0f);
  NextDrawIs(0.0);
  record.engaged_level = 7;  // above 4: the fourth level's values
  EXPECT_EQ(Rules().DrawEngagedUpTime(&soldier), 1.5f);
  NextDrawIs(0.5);
  EXPECT_EQ(Rules().DrawEngagedDuckTime(&soldier), 3.0f);

  // With the defaults, up times lie in [3, 5] and duck times in [0.75, 1.25].
  LoadDefaultTuning();
  for (int level = 1; level <= 6; ++level) {
    record.engaged_level = level;
    for (int i = 0; i < 50; ++i) {
      const float up = Rules().DrawEngagedUpTime(&soldier);
      const float duck = Rules().DrawEngagedDuckTime(&soldier);
      EXPECT_GE(up, 3.0f);
      EXPECT_LE(up, 5.0f);
      EXPECT_GE(duck, 0.75f);
      EXPECT_LE(duck, 1.25f);
    }
  }
  soldier.SetUnit(nullptr);
}

}  // namespace
