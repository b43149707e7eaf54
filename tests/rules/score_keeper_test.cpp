// The score keeper: statistics by faction, the game-wide counters, the
// mission clock and totals, objectives, ribbons, the mission length, the
// score-action log and its counts, the score-screen variables and the packed
// per-feat counters.
#include <gtest/gtest.h>

#include <string>

#include "core/text/crc_string.h"
#include "core/text/fixed_string.h"
#include "rules/faction_manager.h"
#include "rules/score_keeper_tallies.h"
#include "rules/stat_counters.h"
#include "world/world_services.h"
#include "score_test_support.h"
#include "ui/ui_registry.h"

namespace {


// The fixture adds nothing to its base and only gives these tests a suite name of their own. They
// share one keeper through Get(), so a new test must not count on values that an earlier one left
// in it.
class ScoreKeeperTest : public ScoreKeeperTestBase {};

// Three kinds of write are told apart here: AddStat accumulates and takes negative amounts,
// RaiseStat keeps the higher of the old and new value, and SetStat stores the value outright. Each
// call reaches only records whose faction matches.
TEST_F(ScoreKeeperTest, StatisticsLandInEveryRecordOfTheFaction) {
  CScoreKeeper& keeper = CScoreKeeper::Get();
  keeper.AddFactionRow(kScoreAllies);
  keeper.AddFactionRow(kScoreAxis);
  keeper.AddStat(kStatKilledEnemy, 2, kScoreAllies);
  // The stored -1 equals the answer GetStat gives for a missing record, so a caller cannot tell
  // the two apart from the value alone.
  keeper.AddStat(kStatSoldiersAided, -1, kScoreAxis);
  keeper.RaiseStat(kStatMostKillsSingleGrenade, 3, kScoreAllies);
  keeper.RaiseStat(kStatMostKillsSingleGrenade, 2, kScoreAllies);
  keeper.SetStat(kStatUnitsSpawned, 9, kScoreAxis);
  struct Case {
    ScoreStat stat;
    uint32_t faction;
    int32_t value;
  } cases[] = {
      {kStatKilledEnemy, kScoreAllies, 2},
      {kStatKilledEnemy, kScoreAxis, 0},
      {kStatSoldiersAided, kScoreAxis, -1},
      {kStatMostKillsSingleGrenade, kScoreAllies, 3},  // a lower value leaves it
      {kStatUnitsSpawned, kScoreAxis, 9},
      {kStatKilledEnemy, CrcStringConst("Nobody"), -1},  // no record: -1
      {static_cast<ScoreStat>(26), kScoreAllies, -1},  // not a faction statistic
  };
  for (const Case& c : cases) EXPECT_EQ(keeper.GetStat(c.stat, c.faction), c.value) << c.stat;
  // A faction without a record changes nothing.
  keeper.AddStat(kStatKilledEnemy, 5, CrcStringConst("Nobody"));
  // The loop runs over the container itself instead of stopping at faction_count. The highest
  // legitimate value is the Allies' 2, so the 5 added for the unknown faction would show up in
  // whichever record it reached.
  for (const CFactionScore& record : keeper.factions) EXPECT_LE(record.statistics[kStatKilledEnemy], 2);
}

// Reset sets the count to 0 and clears the statistics but leaves the faction keys in the records.
// Lookups match on the key, not on the count, which is why the Axis record still takes and returns
// values after a reset.
TEST_F(ScoreKeeperTest, ARecordPastTheCountKeepsItsFactionUntilOverwritten) {
  CScoreKeeper& keeper = CScoreKeeper::Get();
  keeper.AddFactionRow(kScoreAllies);
  keeper.AddFactionRow(kScoreAxis);
  keeper.Reset();
  EXPECT_EQ(keeper.faction_count, 0);
  keeper.AddStat(kStatBulletsUsed, 4, kScoreAxis);
  EXPECT_EQ(keeper.GetStat(kStatBulletsUsed, kScoreAxis), 4);
  keeper.Reset();
  EXPECT_EQ(keeper.GetStat(kStatBulletsUsed, kScoreAxis), 0);
  keeper.AddFactionRow(CrcStringConst("Third"));
  // With the count back at 0, the new row takes record 0, which held the Allies. Their key is
  // gone, so the lookup finds no record and answers -1.
  EXPECT_EQ(keeper.GetStat(kStatBulletsUsed, kScoreAllies), -1);
}

// The keeper has room for eight faction records. The refused ninth leaves the count at 8 and its
// key unfindable, so callers have to check the result of AddFactionRow.
TEST_F(ScoreKeeperTest, ANinthFactionRecordIsRefused) {
  CScoreKeeper& keeper = CScoreKeeper::Get();
  for (uint32_t i = 0; i < 8; ++i) EXPECT_TRUE(keeper.AddFactionRow(100 + i));
  EXPECT_FALSE(keeper.AddFactionRow(200));
  EXPECT_EQ(keeper.faction_count, 8);
  EXPECT_EQ(keeper.GetStat(kStatKilledEnemy, 200), -1);
}

TEST_F(ScoreKeeperTest, TheClockStopsAtTheMissionsEndAndTheCountersFollow) {
  CScoreKeeper& keeper = CScoreKeeper::Get();
  keeper.Update(1.5f);
  keeper.Update(1.0f);
  // Counter 1 follows the mission clock in whole seconds with the fraction dropped: 1.5 + 1.0 =
  // 2.5 seconds reads as 2.
  EXPECT_EQ(keeper.GetGameCounter(1), 2);
  // The flag that stops the clock belongs to the script manager, not to the keeper. Once it is
  // set, Update(5.0f) leaves the clock at 2.5 instead of taking it to 7.5.
  CScriptManager::Get().endedFlag = 1;
  keeper.Update(5.0f);
  EXPECT_FLOAT_EQ(keeper.mission_time, 2.5f);
  EXPECT_EQ(keeper.GetGameCounter(1), 2);
  // The move orders survive a reset; a level start sets them to 0.
  keeper.AddToGameCounter(0, 3);
  keeper.Reset();
  EXPECT_EQ(keeper.GetGameCounter(0), 3);
  keeper.StartLevel();
  EXPECT_EQ(keeper.GetGameCounter(0), 0);
}

// Totals are computed in Update, not when a statistic or an objective changes, so code that reads
// a total in the same frame as the change still sees the old one.
TEST_F(ScoreKeeperTest, AnAchievedObjectiveCountsInTheNextFramesTotals) {
  CScoreKeeper& keeper = CScoreKeeper::Get();
  keeper.AddFactionRow(kScoreAllies);
  keeper.stat_weights[kStatKilledEnemy] = 10;
  keeper.AddStat(kStatKilledEnemy, 2, kScoreAllies);
  ASSERT_NE(keeper.AddObjective(CrcStringConst("gate"), 100, kScoreAllies), nullptr);
  // An objective may name a faction that has no record. It can still be marked achieved, but its
  // 50 points reach no total: the Allies end on 120, not 170.
  ASSERT_NE(keeper.AddObjective(CrcStringConst("orphan"), 50, CrcStringConst("Nobody")), nullptr);
  keeper.Update(0.033f);
  EXPECT_EQ(keeper.FactionTotal(kScoreAllies), 20);
  EXPECT_TRUE(keeper.SetObjectiveFlag(CrcStringConst("gate")));
  EXPECT_TRUE(keeper.SetObjectiveFlag(CrcStringConst("orphan")));
  EXPECT_FALSE(keeper.SetObjectiveFlag(CrcStringConst("unknown")));
  EXPECT_EQ(keeper.FactionTotal(kScoreAllies), 20);
  keeper.Update(0.033f);
  // The total is the weighted statistics plus the achieved objectives: 2 kills at weight 10 give
  // 20, and the gate adds 100.
  EXPECT_EQ(keeper.FactionTotal(kScoreAllies), 120);
  // An eleventh objective is refused.
  for (uint32_t i = 0; i < 8; ++i) EXPECT_NE(keeper.AddObjective(500 + i, 1, kScoreAxis), nullptr);
  // The gate, the orphan and the eight added in the loop fill all ten records, so this call gets a
  // null pointer and the count stays put.
  EXPECT_EQ(keeper.AddObjective(CrcStringConst("eleventh"), 1, kScoreAxis), nullptr);
  EXPECT_EQ(keeper.objective_count, CScoreKeeper::kObjectiveRecords);
}

// The product 4 * 0x40000000 is 0x100000000, whose low 32 bits are 0. Signed overflow is undefined
// in C++, so the total has to be computed in a way that wraps by definition.
TEST_F(ScoreKeeperTest, TotalsWrapIn32Bits) {
  CScoreKeeper& keeper = CScoreKeeper::Get();
  keeper.AddFactionRow(kScoreAllies);
  keeper.stat_weights[kStatBulletsUsed] = 0x40000000;
  keeper.AddStat(kStatBulletsUsed, 4, kScoreAllies);
  keeper.UpdateTotals();
  EXPECT_EQ(keeper.FactionTotal(kScoreAllies), 0);
}

TEST_F(ScoreKeeperTest, TheMissionLengthFactorIsHeldBetweenATenthAndOne) {
  CScoreKeeper& keeper = CScoreKeeper::Get();
  // The factor grows with the end time and reaches one at 180 seconds: 90 / 180 = 0.5. Ten seconds
  // would give about 0.056 and is raised to 0.1, while 360 would give 2 and is cut to 1.
  const struct {
    float end;
    float factor;
  } cases[] = {{90.0f, 0.5f}, {10.0f, 0.1f}, {360.0f, 1.0f}, {0.0f, 0.1f}};
  for (const auto& c : cases) {
    keeper.mission_end_time = c.end;
    EXPECT_FLOAT_EQ(keeper.GetMissionLengthFactor(), c.factor) << c.end;
  }
  SetClock(42.0f);
  keeper.SetMissionResult(kScoreAllies);
  // The first result stands: a second call for the other faction leaves the Allies as the winner.
  // The end time is taken from the game clock, 42 here, and not from the keeper's own
  // mission_time.
  keeper.SetMissionResult(kScoreAxis);
  EXPECT_EQ(keeper.winning_faction, kScoreAllies);
  EXPECT_FLOAT_EQ(keeper.mission_end_time, 42.0f);
}

TEST_F(ScoreKeeperTest, ASecondRibbonForAnOccupiedSlotIsDropped) {
  CScoreKeeper& keeper = CScoreKeeper::Get();
  keeper.SetRibbon(0, 11);
  keeper.SetRibbon(0, 12);
  keeper.SetRibbon(5, 55);
  // Slots run from 0 to 7, so slot 8 is ignored and the count below covers only slots 0 and 5.
  keeper.SetRibbon(8, 88);
  EXPECT_EQ(keeper.GetRibbon(0), 11u);
  EXPECT_EQ(keeper.CountRibbonSlotsSet(), 2);
}

TEST_F(ScoreKeeperTest, TheScoreScreenVariablesShowTheKeepersSlots) {
  CScoreKeeper& keeper = CScoreKeeper::Get();
  // The variables are registered before any row, weight or total exists, yet the later lookups see
  // the current numbers. They are bound to the keeper's own storage, not to copies made at
  // registration.
  keeper.RegisterScoreScreenVariables();
  const CUIRegistry& registry = CUIRegistry::Get();
  const struct {
    const char* name;
    const char16_t* text;
  } texts[] = {{"ScoreText1", u"INJURED_ENEMY"},
               {"ScoreText26", u"RECEIVED_CASUALTY"},
               {"PlayerText1", u"PLAYER_NUMBER_OF_MOVES"},
               {"PlayerText2", u"PLAYER_MISSION_TIME"},
               {"x", u"x"}};
  for (const auto& c : texts) {
    const char16_t* bound = registry.FindText(CrcString(0, c.name));
    ASSERT_NE(bound, nullptr) << c.name;
    EXPECT_EQ(std::u16string(bound), std::u16string(c.text)) << c.name;
  }
  keeper.AddFactionRow(kScoreAllies);
  keeper.AddFactionRow(kScoreAxis);
  keeper.AddFactionRow(CrcStringConst("Third"));
  keeper.stat_weights[kStatKilledEnemy] = 10;
  keeper.AddStat(kStatKilledEnemy, 3, CrcStringConst("Third"));
  keeper.UpdateTotals();
  // Names count from 1 while the slots count from 0. TotalScore3 is the third faction record, 3
  // kills * weight 10 = 30, whereas ScoreWeight3 is the weight of statistic 2, the enemy kills.
  EXPECT_EQ(*registry.FindNumber(CrcString(0, "TotalScore3")), 30);
  EXPECT_EQ(*registry.FindNumber(CrcString(0, "ScoreWeight3")), 10);
  EXPECT_EQ(*registry.FindNumber(CrcString(0, "Number1")), 1);
  // The Score lines show one faction at a time, and this call fills them with the given faction's
  // statistics. Score3 is therefore that faction's enemy kills, not a value of the third record.
  keeper.FillLineValues(CrcStringConst("Third"));
  EXPECT_EQ(*registry.FindNumber(CrcString(0, "Score3")), 3);
}

// --- the log -----------------------------------------------------------------

TEST_F(ScoreKeeperTest, KillsAreLoggedForOwnedUnitsOnly) {
  CScoreKeeper& keeper = CScoreKeeper::Get();
  // A player number of -1 makes a unit that no player owns.
  CCore* loner = Unit(kScoreAxis, -1);
  CCore* other = Unit(kScoreAxis, -1);
  CCore* mine = Unit(kScoreAllies, 1);
  // Neither unit owned: the attacker's counter, no action.
  Hit(loner, other, 1.0f);
  EXPECT_EQ(loner->kill_count, 1);
  EXPECT_TRUE(keeper.Actions().empty());
  // An unowned victim: a kill of the player, nobody's death.
  Hit(mine, loner, 2.0f, kWeaponGrenade, false);
  ASSERT_EQ(keeper.Actions().size(), 1u);
  const CScoreAction& action = *keeper.Actions()[0];
  // The false passed as the last argument of Hit turns the entry into an incapacitation.
  // CountKills below still counts it, and the description still says "killed".
  EXPECT_EQ(action.kind, kScoreIncapacitation);
  EXPECT_EQ(action.affected, nullptr);
  EXPECT_FLOAT_EQ(action.time, 2.0f);
  EXPECT_EQ(action.GetWeaponKind(), kWeaponGrenade);
  const CScoreTarget* player = keeper.GetUnitPlayerTarget(mine);
  EXPECT_EQ(keeper.CountKills(player), 1);
  EXPECT_EQ(keeper.CountDeaths(player), 0);
  CFixedString<256> text;
  action.Describe(text);
  EXPECT_STREQ(text.Text(), "Soldier killed Soldier by grenade at (0.0, 0.0) at time 2.0.");
}

// Player 1 hits an enemy, a civilian and a teammate, which makes three kills. Two of those victims
// are of his own faction, and the enemy's hit on him is his one death.
TEST_F(ScoreKeeperTest, TheCountsOverTheLog) {
  CScoreKeeper& keeper = CScoreKeeper::Get();
  CCore* a1 = Unit(kScoreAllies, 1);
  CCore* a2 = Unit(kScoreAllies, 2);
  CCore* enemy = Unit(kScoreAxis, 3);
  CCore* civilian = Unit(kScoreAllies, 4, kUnitCivilian);
  Hit(a1, enemy, 1.0f);
  Hit(a1, civilian, 2.0f, kWeaponBullet, false);
  Hit(a1, a2, 3.0f);
  Hit(enemy, a1, 4.0f);
  keeper.RecordReinforcement(a2);
  keeper.RecordCasualtyEvacuation(a2);
  // A null unit is accepted, and player 2's reinforcement count stays at 1.
  keeper.RecordReinforcement(nullptr);
  const CScoreTarget* t1 = keeper.GetUnitPlayerTarget(a1);
  const CScoreTarget* t2 = keeper.GetUnitPlayerTarget(a2);
  EXPECT_EQ(keeper.CountKills(t1), 3);
  EXPECT_EQ(keeper.CountDeaths(t1), 1);
  // Own-faction civilians count as team kills too.
  EXPECT_EQ(keeper.CountTeamKills(t1), 2);
  EXPECT_EQ(keeper.CountCivilianCasualties(t1), 1);
  EXPECT_EQ(keeper.CountReinforcements(t2), 1);
  EXPECT_EQ(keeper.CountCasualtyEvacuations(t2), 1);
  EXPECT_EQ(keeper.CountKills(nullptr), 0);
  // A faction target is the same scorer as every player of the faction.
  EXPECT_EQ(keeper.CountFactionKills(kScoreAllies), 3);
  EXPECT_EQ(keeper.CountFactionKills(0), 0);
  EXPECT_EQ(keeper.GetNetKillGrade(t1), 5);  // 3 - 1 - 2 = 0
}

TEST_F(ScoreKeeperTest, TheKillRateAndTheNetKillGrade) {
  CScoreKeeper& keeper = CScoreKeeper::Get();
  CCore* mine = Unit(kScoreAllies, 1);
  CCore* enemy = Unit(kScoreAxis, -1);
  for (int i = 0; i < 100; ++i) Hit(mine, enemy, 1.0f);
  keeper.mission_end_time = 90.0f;
  SetClock(3600.0f);
  EXPECT_FLOAT_EQ(keeper.GetKillRate(keeper.GetUnitPlayerTarget(mine)), 0.0075f);
  SetClock(0.0f);
  // With the game clock at zero the rate is 0, although a hundred kills are in the log.
  EXPECT_FLOAT_EQ(keeper.GetKillRate(keeper.GetUnitPlayerTarget(mine)), 0.0f);
  // Grades by kills - deaths - team kills.
  const struct {
    int deaths;
    int32_t grade;
  } cases[] = {{1, 4}, {2, 3}, {4, 2}, {5, 1}, {8, 0}};
  for (const auto& c : cases) {
    // The log has to be emptied for each case, or the deaths would add up: the second case would
    // see 1 + 2 = 3 instead of 2.
    keeper.Reset();
    CCore* me = Unit(kScoreAllies, 7);
    for (int i = 0; i < c.deaths; ++i) Hit(enemy, me, 1.0f);
    Unit(kScoreAxis, 8);
    EXPECT_EQ(keeper.GetNetKillGrade(keeper.GetUnitPlayerTarget(me)), c.grade) << c.deaths;
  }
}

TEST_F(ScoreKeeperTest, PlayerTargetsComeFromTheRosterOrTheUnitsPlayer) {
  CScoreKeeper& keeper = CScoreKeeper::Get();
  // A number that is not in the roster creates nothing and gives null. The same call succeeds once
  // the player's record is there.
  EXPECT_EQ(keeper.FindOrCreatePlayer(5), nullptr);
  Player(5, kScoreAllies)->name[0] = u'A';
  CScoreTarget* target = keeper.FindOrCreatePlayer(5);
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(target->kind, kTargetPlayer);
  EXPECT_EQ(target->faction, kScoreAllies);
  EXPECT_EQ(keeper.FindOrCreatePlayer(5), target);
  EXPECT_EQ(keeper.GetUnitPlayerTarget(Unit(kScoreAllies, 5)), target);
  EXPECT_EQ(keeper.FindTargetById(target->id), target);
  // Player 9 has no roster record, but a unit that carries the number is enough to create a
  // target. Its description falls back to "UnknownPlayer", and its id is the next after the
  // previous target's.
  CScoreTarget* other = keeper.GetUnitPlayerTarget(Unit(kScoreAxis, 9));
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->id, target->id + 1);
  // This is a new unit of player 5, yet the two bullets land on the target found earlier, because
  // units share a target through their player number.
  keeper.AddToUnitPlayerWord(Unit(kScoreAllies, 5), CPlayerScoreTarget::kBulletWord, 2);
  CFixedString<256> text;
  target->Describe(text);
  EXPECT_STREQ(text.Text(), "A...Kills: 0, BulletsUsed: 2");
  other->Describe(text);
  EXPECT_STREQ(text.Text(), "UnknownPlayer...Kills: 0, BulletsUsed: 0");
  // A 15-character name is written whole.
  CPlayerRecord* longer = Player(6, kScoreAllies);
  std::u16string name = u"ABCDEFGHIJKLMNO";
  for (size_t i = 0; i < name.size(); ++i) longer->name[i] = name[i];
  keeper.FindOrCreatePlayer(6)->Describe(text);
  EXPECT_STREQ(text.Text(), "ABCDEFGHIJKLMNO...Kills: 0, BulletsUsed: 0");
}

TEST_F(ScoreKeeperTest, FactionTalliesTakeTheUnitsOfAnExistingFaction) {
  CFactionManager& factions = CFactionManager::Get();
  factions.Reset();
  const uint32_t teams[kFireTeams] = {};
  // The tallies answer only for a faction known to the faction manager. The Axis get no such
  // entry, so their unit's 7 kills are tallied as 0 further down.
  factions.CreateFaction(kScoreAllies, CList<uint32_t>{}, 0, teams, 0, 0, 0, false);
  CCore* a = Unit(kScoreAllies, -1);
  CCore* b = Unit(kScoreAllies, -1);
  CCore* c = Unit(kScoreAxis, -1);
  a->kill_count = 2;
  b->kill_count = 3;
  c->kill_count = 7;
  a->score_times[CCore::kContactTime] = 4.0f;
  a->score_times[CCore::kUnitTime] = 1.5f;
  b->score_times[CCore::kUnitTime] = 2.0f;
  // The tallies walk the spawn manager's list, so the units count only once they are placed in it.
  CSpawnManager::Get().cores = {a, b, c};
  EXPECT_EQ(GetFactionUnitTotal(kScoreAllies, kTallyKills), 5);
  // The mean divides by every unit of the faction, including the one with no contact time set: 4.0
  // / 2 = 2.0. The unit time is a plain sum, 1.5 + 2.0 = 3.5.
  EXPECT_FLOAT_EQ(GetFactionUnitTime(kScoreAllies, kTallyMeanContactTime), 2.0f);
  EXPECT_FLOAT_EQ(GetFactionUnitTime(kScoreAllies, kTallyUnitTime), 3.5f);
  // Neither a faction nor a slot of that name.
  EXPECT_EQ(GetFactionUnitTotal(kScoreAxis, kTallyKills), 0);
  // Both managers outlive the test, so the list and the faction are cleared to keep these units
  // out of later tests.
  CSpawnManager::Get().cores.clear();
  factions.Reset();
}

// --- the packed per-feat counters ----------------------------------------------

TEST(StatCountersTest, CountersPackFourToAWordHeldTo999) {
  StatCounters counters;
  counters.Add(0, 1);
  counters.Add(1, 2);
  counters.Add(2, 3);
  counters.Add(3, 4);
  // Each counter takes 16 bits, with the first of every four in the highest bits of the word, so
  // counter 0 is the leading 0001 and counter 3 the trailing 0004.
  EXPECT_EQ(counters.GetPackedData()[0], 0x0001000200030004ull);
  EXPECT_EQ(counters.GetPackedSize(), 8);
  const struct {
    int32_t start;
    int32_t add;
    int32_t after;
  } cases[] = {{3, -10, 0}, {600, 500, 999}, {0, 1000, 999}, {0, -5, 0}};
  for (const auto& c : cases) {
    StatCounters set;
    set.Add(7, c.start);
    set.Add(7, c.add);
    // Add holds the sum between 0 and 999: 3 - 10 = -7 becomes 0, and 600 + 500 = 1100 becomes
    // 999.
    EXPECT_EQ(set.Get(7), c.after) << c.start << " + " << c.add;
  }
  // Unpacking takes the fields as they are; the next pack holds them.
  const uint64_t words[2] = {0xFFFF000000000000ull, 0x0000000000000005ull};
  // The top field of word 0 is counter 0, and the lowest field of word 1 is counter 4 + 3 = 7.
  // Loading does not apply the 999 limit, so 0xFFFF reads back as 65535 until Pack cuts it.
  EXPECT_TRUE(counters.LoadPacked(words, 2));
  EXPECT_EQ(counters.Get(0), 65535);
  EXPECT_EQ(counters.Get(7), 5);
  EXPECT_EQ(counters.Get(8), 0);
  counters.Pack();
  EXPECT_EQ(counters.Get(0), 999);
  const uint64_t nine[9] = {};
  // Nine words are more than the set holds. The load is refused as a whole, and counter 0 keeps
  // its 999 instead of taking the zero.
  EXPECT_FALSE(counters.LoadPacked(nine, 9));
  EXPECT_EQ(counters.Get(0), 999);
  CScoreTarget target;
  target.feat_counts[31] = 250;
  // Counter 31 falls in word 31 / 4 = 7 with remainder 3, the lowest field, so the whole word
  // reads as 250.
  EXPECT_EQ(StatCounters(target).GetPackedData()[7], 250u);
}

}  // namespace
