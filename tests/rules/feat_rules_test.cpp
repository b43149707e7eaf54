// The feat rules over a scripted log, and the performance ratings.
#include "rules/feat_rules.h"

#include <gtest/gtest.h>

#include "core/text/crc_string.h"
#include "rules/score_ratings.h"
#include "rules/side_relations.h"
#include "score_test_support.h"
#include "world/world_services.h"

namespace {

// Checks how a player's hits turn into feats, and how hits and unit times turn into ratings. The
// feat tests script hits with Hit, then read one counter through Count, which has the keeper award
// the feats before it looks. Hits must therefore be logged before the count that should see them,
// and later ones can change the answer. The rating tests add a par record, fill the units'
// counters by hand and call the score functions directly. Both work on singletons that outlive a
// test, so the difficulty and the list of cores are reset explicitly.
class FeatRulesTest : public ScoreKeeperTestBase {
 protected:
  void SetUp() override {
    ScoreKeeperTestBase::SetUp();
    CSideRelations::Get().difficulty = 0;
    Player(1, kScoreAllies);
    me_ = Unit(kScoreAllies, 1);
    enemy_ = Unit(kScoreAxis, -1);
  }
  void TearDown() override {
    // The difficulty outlasts the fixture, and NoLossesByDifficultyAndCampaign ends with it at 1;
    // without this reset that value would reach whatever test runs next.
    CSideRelations::Get().difficulty = 0;
    ScoreKeeperTestBase::TearDown();
  }
  // Counts follow the log and settings of the moment instead of adding up from call to call:
  // "level_lost_no_kills" drops from 1 to 0 once a kill is logged. The player read is number 1,
  // the owner of me_.
  uint8_t Count(const char* feat) {
    CScoreKeeper& keeper = CScoreKeeper::Get();
    keeper.AwardFeats();
    return keeper.FindOrCreatePlayer(1)->feat_counts[FindFeatIndex(feat)];
  }
  CCore* me_ = nullptr;
  CCore* enemy_ = nullptr;
};

TEST_F(FeatRulesTest, KillStreaksLastingTheirSpanEarnTheirFeatOncePerStreak) {
  for (float t = 0.0f; t <= 125.0f; t += 25.0f) Hit(me_, enemy_, t);
  Hit(me_, enemy_, 200.0f);
  EXPECT_EQ(Count("killstreak_2"), 1);
  EXPECT_EQ(Count("killstreak_4"), 0);
  // Awarding twice gives the same counts.
  EXPECT_EQ(Count("killstreak_2"), 1);
  // Running the fixture by hand gives the second scenario new units in me_ and enemy_. TearDown
  // has to come first, so that the calls stay paired with the ones the test framework makes around
  // the test.
  TearDown();
  SetUp();
  for (float t = 0.0f; t <= 100.0f; t += 25.0f) Hit(me_, enemy_, t);
  // The 50 s gap must end the streak. Unbroken, it would span 150 s, more than the 125 s that
  // earned the feat above; broken, it spans only 100 s, which is too short.
  Hit(me_, enemy_, 150.0f);
  EXPECT_EQ(Count("killstreak_2"), 0);
}

TEST_F(FeatRulesTest, MultikillsCountFromTheFirstHitOfTheGroup) {
  Hit(me_, enemy_, 10.0f, kWeaponGrenade);
  Hit(me_, enemy_, 10.1f, kWeaponGrenade);
  // This hit is 0.2 s after the second but 0.3 s after the first. Measured from the first it falls
  // outside the group, which stays at two.
  Hit(me_, enemy_, 10.3f, kWeaponGrenade);
  EXPECT_EQ(Count("multikill_2"), 1);
  EXPECT_EQ(Count("multikill_3"), 0);
  TearDown();
  SetUp();
  Hit(me_, enemy_, 5.0f, kWeaponTankShot);
  EXPECT_EQ(Count("multikill_2"), 0);
  // Bullets never count.
  Hit(me_, enemy_, 30.0f);
  // Both hits have the same time, so it cannot be their spacing that keeps the count at 0.
  Hit(me_, enemy_, 30.0f);
  EXPECT_EQ(Count("multikill_2"), 0);
}

TEST_F(FeatRulesTest, VehicleCrushTeamAndCivilianRules) {
  CCore* tank = Unit(kScoreAxis, -1, kUnitVehicle);
  CCore* own_tank = Unit(kScoreAllies, -1, kUnitVehicle);
  CCore* friend_unit = Unit(kScoreAllies, -1);
  Hit(me_, tank, 1.0f, kWeaponRPG);
  Hit(me_, own_tank, 2.0f, kWeaponRPG);
  Hit(me_, friend_unit, 3.0f, kWeaponCrushing, false);
  EXPECT_EQ(Count("tank_kill_rpg"), 1);
  EXPECT_EQ(Count("tank_kill_grenades"), 0);
  EXPECT_EQ(Count("enemy_kill_crush"), 1);
  // The two are the Allied tank and the Allied soldier. The tank's RPG hit is left out of
  // "tank_kill_rpg", while the soldier's crushing counts for "enemy_kill_crush" whatever his side.
  EXPECT_EQ(Count("teamkill"), 2);
}

TEST_F(FeatRulesTest, CivilianOverkillIsEarnedOnce) {
  // Four hits within 59 s earn the feat and four over 61 s do not. The third row never has four
  // hits that close, but its eleven within 3599 s earn it too. The fourth row has two quick groups
  // of four and still counts once.
  const struct {
    std::vector<float> times;
    uint8_t count;
  } cases[] = {
      {{0.0f, 20.0f, 40.0f, 59.0f}, 1},
      {{0.0f, 20.0f, 40.0f, 61.0f}, 0},
      {{0, 400, 800, 1200, 1600, 2000, 2400, 2800, 3200, 3400, 3599}, 1},
      {{0.0f, 1.0f, 2.0f, 3.0f, 100.0f, 101.0f, 102.0f, 103.0f, 300.0f}, 1},
  };
  for (const auto& c : cases) {
    TearDown();
    SetUp();
    CCore* civilian = Unit(kScoreAxis, -1, kUnitCivilian);
    for (float t : c.times) Hit(me_, civilian, t);
    EXPECT_EQ(Count("civ_overkill"), c.count) << c.times.size();
  }
}

TEST_F(FeatRulesTest, NoLossesByDifficultyAndCampaign) {
  CScoreKeeper& keeper = CScoreKeeper::Get();
  Hit(me_, enemy_, 1.0f);
  keeper.SetMissionResult(kScoreAllies);
  const struct {
    int32_t difficulty;
    uint8_t authentic;
    uint8_t sgtmajor;
  } cases[] = {{1, 0, 1}, {2, 1, 0}, {0, 0, 0}};
  // The same log is judged again at each difficulty, so a feat earned in one row has to disappear
  // in the next.
  for (const auto& c : cases) {
    CSideRelations::Get().difficulty = c.difficulty;
    EXPECT_EQ(Count("finish_sgtmajor"), c.sgtmajor) << c.difficulty;
    EXPECT_EQ(Count("level_won_authentic_no_losses"), c.authentic) << c.difficulty;
  }
  // A death takes both away.
  CSideRelations::Get().difficulty = 1;
  Hit(enemy_, me_, 2.0f);
  EXPECT_EQ(Count("finish_sgtmajor"), 0);
}

TEST_F(FeatRulesTest, LostWithoutKillsAndNoCivilianDeaths) {
  CScoreKeeper& keeper = CScoreKeeper::Get();
  keeper.SetMissionResult(kScoreAxis);
  EXPECT_EQ(Count("level_lost_no_kills"), 1);
  // No spawned civilian: never "no_civ_deaths".
  EXPECT_EQ(Count("no_civ_deaths"), 0);
  Hit(me_, enemy_, 1.0f);
  EXPECT_EQ(Count("level_lost_no_kills"), 0);
}

TEST_F(FeatRulesTest, EvaluatingMakesATargetForEveryRosterPlayer) {
  Player(2, kScoreAxis);
  CScoreKeeper& keeper = CScoreKeeper::Get();
  keeper.AwardFeats();
  // Player 1 comes from SetUp. Player 2 has neither a unit nor a hit, and still gets a target.
  EXPECT_EQ(keeper.Targets().size(), 2u);
}

// --- ratings ---------------------------------------------------------------

class RatingsTest : public ScoreKeeperTestBase {
 protected:
  // Six triples, each a minimum of 0 followed by two equal upper values. With par and maximum
  // equal, no category can go above 100.
  static ScorePar Par(uint32_t faction, float geneva_max) {
    const float fixed[18] = {0.0f, 0.015f, 0.015f, 0.0f, 0.65f, 0.65f, 0.0f, 0.95f, 0.95f,
                             0.0f, 1.0f,   1.0f,   0.0f, geneva_max, geneva_max, 0.0f, 0.95f, 0.95f};
    ScorePar par;
    par.faction = faction;
    for (int i = 0; i < 18; ++i) par.values[i] = fixed[i];
    return par;
  }
};

TEST_F(RatingsTest, ScorePercentAgainstTheTriple) {
  // The value is held to max, then measured from min to par: 5 against a par of 4 gives 125
  // because max is 8, while 6 with a max of 4 gives 100. An empty range or a value below min gives
  // 0.
  const struct {
    float x, max, par, min;
    int32_t percent;
  } cases[] = {
      {0.015f, 0.015f, 0.015f, 0.0f, 100}, {0.0075f, 0.015f, 0.015f, 0.0f, 50}, {2.0f, 4.0f, 4.0f, 0.0f, 50},
      {6.0f, 4.0f, 4.0f, 0.0f, 100},       {5.0f, 8.0f, 4.0f, 0.0f, 125},       {1.0f, 1.0f, 1.0f, 1.0f, 0},
      {-1.0f, 1.0f, 1.0f, 0.0f, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(ScorePercent(c.x, c.max, c.par, c.min), c.percent) << c.x;
}

TEST_F(RatingsTest, KillPrecisionGenevaAndTheRating) {
  CScoreKeeper& keeper = CScoreKeeper::Get();
  Player(1, kScoreAllies);
  CCore* me = Unit(kScoreAllies, 1);
  CCore* enemy = Unit(kScoreAxis, -1);
  CCore* civilian = Unit(kScoreAxis, -1, kUnitCivilian);
  CSpawnManager::Get().cores.push_back(me);
  keeper.AddPar(Par(kScoreAllies, 4.0f));
  for (int i = 0; i < 9; ++i) Hit(me, enemy, 1.0f);
  Hit(me, civilian, 2.0f);
  Hit(me, civilian, 3.0f);
  keeper.mission_end_time = 360.0f;
  keeper.winning_faction = kScoreAllies;
  SetClock(600.0f);
  CScoreTarget* target = keeper.FindOrCreatePlayer(1);
  // 11 hits in 600 s: the rate is held to 0.015.
  EXPECT_EQ(ComputeKillScore(target, keeper), 100);
  EXPECT_EQ(ComputeGenevaScore(target, keeper), 50);
  me->shot_count = 2;
  me->precision_kills = 2;
  // Two kills from two shots rate as two out of three, 66 after truncation; a perfect ratio earns
  // 100 only from the three shots tried next.
  EXPECT_EQ(ComputePrecisionScore(target, keeper), 66);
  me->shot_count = 3;
  me->precision_kills = 3;
  EXPECT_EQ(ComputePrecisionScore(target, keeper), 100);
  me->score_times[CCore::kUnitTime] = 100.0f;
  me->score_times[CCore::kActionTime] = 65.0f;
  keeper.mission_end_time = 90.0f;
  // 65 of 100 s in action is exactly the par of 0.65, and the 90 s mission halves it.
  EXPECT_EQ(ComputeCommandScore(target, keeper), 50);
  // The rating below needs the full length again: at 90 s Command would give 50 and pull the
  // average of five down from 60 to 50.
  keeper.mission_end_time = 360.0f;
  // The loser gets half.
  keeper.winning_faction = kScoreAxis;
  EXPECT_EQ(ComputeKillScore(target, keeper), 50);
  // Unlike the kill score, this one is not halved for the loser.
  EXPECT_EQ(ComputeGenevaScore(target, keeper), 50);
  keeper.winning_faction = kScoreAllies;
  // Kill 100, Command 100, Precision 100, Cover 0, Ammo 0: 60.
  EXPECT_EQ(ComputePlayerRating(target, keeper), 60);
  keeper.RemoveRatingParameters(kScoreAllies);
  EXPECT_EQ(ComputePlayerRating(target, keeper), 0);
  EXPECT_EQ(ComputePlayerRating(nullptr, keeper), 0);
  CSpawnManager::Get().cores.clear();
}

// The command, cover and ammo categories from the score times of the
// player's units (summed over them; another player's unit does not count),
// at a mission length factor of 1 and 0.5; a measure above par is held to
// 100.
TEST_F(RatingsTest, CommandCoverAndAmmoFromTheUnitsScoreTimes) {
  CScoreKeeper& keeper = CScoreKeeper::Get();
  Player(1, kScoreAllies);
  Player(2, kScoreAllies);
  CCore* a = Unit(kScoreAllies, 1);
  CCore* b = Unit(kScoreAllies, 1);
  CCore* other = Unit(kScoreAllies, 2);
  CSpawnManager::Get().cores = {a, b, other};
  keeper.AddPar(Par(kScoreAllies, 4.0f));
  keeper.winning_faction = kScoreAllies;
  CScoreTarget* target = keeper.FindOrCreatePlayer(1);
  struct Case {
    const char* name;
    float a[CCore::kScoreTimes];  // unit, contact, action, before, cover, cover lost, ammo, ammo lost
    float b[CCore::kScoreTimes];
    float end;  // the mission's end time
    int32_t command, cover, ammo;
  };
  // In "summed over both", command is 6.5 of 20, or 0.325 against 0.65: 50. Cover keeps 9 of 20,
  // 0.45 against 0.95: 47. Ammo keeps 4 of 8, 0.5 against 0.95: 52.
  const Case cases[] = {
      {"nothing counted", {}, {}, 360.0f, 0, 0, 0},
      {"full marks", {10, 0, 6.5f, 0, 10, 0, 10, 0}, {10, 0, 6.5f, 0, 9, 0, 9, 0}, 360.0f, 100, 100, 100},
      {"summed over both", {10, 0, 2, 0, 10, 10, 4, 0}, {10, 0, 4.5f, 0, 10, 1, 4, 4}, 360.0f, 50, 47, 52},
      {"a short mission halves",
       {10, 0, 6.5f, 0, 10, 0, 10, 0},
       {10, 0, 6.5f, 0, 9, 0, 9, 0},
       90.0f,
       50,
       52,
       52},
      {"always in the open", {10, 0, 0, 0, 10, 10, 10, 10}, {}, 360.0f, 0, 0, 0},
  };
  // The other player's unit would spoil every case.
  for (int i = 0; i < CCore::kScoreTimes; ++i) other->score_times[i] = 1000.0f;
  other->score_times[CCore::kCoverLostTime] = 0.0f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int i = 0; i < CCore::kScoreTimes; ++i) {
      a->score_times[i] = c.a[i];
      b->score_times[i] = c.b[i];
    }
    keeper.mission_end_time = c.end;
    EXPECT_EQ(ComputeCommandScore(target, keeper), c.command);
    EXPECT_EQ(ComputeCoverScore(target, keeper), c.cover);
    EXPECT_EQ(ComputeAmmoScore(target, keeper), c.ammo);
  }
  // The loser gets half of each.
  keeper.mission_end_time = 360.0f;
  keeper.winning_faction = kScoreAxis;
  EXPECT_EQ(ComputeCommandScore(target, keeper), 0);
  a->score_times[CCore::kAmmoLostTime] = 0.0f;
  // The units still hold the last row's times, now with no ammo time lost. 1.0 against 0.95 is
  // held to 100 before the loser's half is taken, hence 50; the short mission's factor works
  // before that limit, hence its 52.
  EXPECT_EQ(ComputeAmmoScore(target, keeper), 50);
  CSpawnManager::Get().cores.clear();
}

}  // namespace
