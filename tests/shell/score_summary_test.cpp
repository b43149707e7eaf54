// The score summary behind the score screens: the percentage texts, the row
// windows of the tables, the factions and players taken from the roster and
// the local player's medals.
#include "shell/score_summary.h"

#include <gtest/gtest.h>

#include <string>

#include "rules/rules_services.h"
#include "shell/shell_services.h"

namespace {

// Each test fills inputs by hand, calls the summary code and compares the exact texts and counts
// that come back. The text tests pass everything as arguments and need no set-up. The fixture's
// tests work on process-wide singletons instead: factions, score targets and the current faction
// go in first, then a rebuild or heading call reads them. State left in those singletons would
// reach the next test, so the fixture resets them on both sides of a test.
constexpr uint32_t kScoreSummaryAllies = CrcStringConst("Allies");
constexpr uint32_t kScoreSummaryAxis = CrcStringConst("Axis");

class ScoreSummaryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CFactionManager::Get().Reset();
    CScoreKeeper::Get().Reset();
    // Kept because tests overwrite the current faction; TearDown puts it back after the player
    // manager's reset, so the saved value is the one that stands.
    saved_faction_ = CPlayerManager::Get().current_faction;
  }
  void TearDown() override {
    CFactionManager::Get().Reset();
    CScoreKeeper::Get().Reset();
    // Tests write feat kinds straight into this table, so it is emptied by its own call as well.
    CScoreKeeper::Get().feat_table.Reset();
    CPlayerManager::Get().Reset();
    CPlayerManager::Get().current_faction = saved_faction_;
  }
  static void AddFaction(uint32_t name, uint32_t colour) {
    const uint32_t teams[kFireTeams] = {};
    CFactionManager::Get().CreateFaction(name, CList<uint32_t>{}, colour, teams, 0, 0, name + 1, false);
  }
  static SummaryRosterEntry Entry(int32_t id, uint32_t faction, const char16_t* name, bool spectator = false) {
    SummaryRosterEntry entry;
    entry.player_id = id;
    entry.faction = faction;
    entry.spectator = spectator;
    // Copies at most kSummaryNameChars - 1 characters, so the last element is never written and
    // stays free for the terminator.
    for (int i = 0; name[i] != 0 && i < kSummaryNameChars - 1; ++i) entry.name[i] = name[i];
    return entry;
  }
  uint32_t saved_faction_ = 0;
};

TEST(ScoreSummaryText, PercentagesAndTheCollateralSign) {
  struct Case {
    int32_t value;
    bool collateral;
    const char16_t* text;
  } cases[] = {{75, false, u"75%"}, {0, true, u"0%"}, {12, true, u"-12%"}, {-3, false, u"-3%"}};
  for (const Case& c : cases) {
    char16_t out[kSummaryTextChars];
    FormatScorePercent(out, kSummaryTextChars, c.value, c.collateral);
    EXPECT_EQ(std::u16string(out), std::u16string(c.text)) << c.value;
  }
}

TEST(ScoreSummaryText, TenRowsShowSevenAtATimeFollowingTheSelection) {
  struct Case {
    int32_t selected;
    int32_t first, last;
  } cases[] = {{0, 0, 6}, {6, 0, 6}, {7, 1, 7}, {9, 3, 9}};
  for (const Case& c : cases) {
    for (int32_t row = 0; row < 11; ++row)
      EXPECT_EQ(ScoreRowVisible(row, 10, c.selected, 6), row >= c.first && row <= c.last && row < 10)
          << "selected " << c.selected << " row " << row;
  }
  // Medal rows: a window of four.
  EXPECT_TRUE(ScoreRowVisible(3, 10, 2, 3));
  // With offset 3 and row 2 selected the window is still rows 0 to 3, so row 4 is the first one
  // hidden.
  EXPECT_FALSE(ScoreRowVisible(4, 10, 2, 3));
}

TEST_F(ScoreSummaryTest, FactionsKeepTheirPlayersAndSpectatorsGetNoRows) {
  AddFaction(kScoreSummaryAllies, 0x00102030u);
  AddFaction(kScoreSummaryAxis, 0x00405060u);
  CScoreKeeper& keeper = CScoreKeeper::Get();
  // Medals are counted by kind, not by feat: the two awards of feat 23 must come back as 2 under
  // kind 3.
  keeper.feat_table.entries[23].kind = 3;
  keeper.feat_table.entries[29].kind = kFeatReprimand;
  // The keeper takes ownership of the target, and the returned pointer is only for filling it. Its
  // key 4 matches the first roster entry's id, which ties these counts to that player.
  auto* record = static_cast<CPlayerScoreTarget*>(keeper.AdoptTarget(
      std::make_unique<CPlayerScoreTarget>(keeper.TakeTargetId(), kScoreSummaryAllies, ScorePlayerKey{4, {}})));
  record->feat_counts[23] = 2;
  record->feat_counts[29] = 1;
  // The values add up to 3, yet the summary is expected to say 2, the number of filled slots.
  keeper.ribbons[0] = 1;
  keeper.ribbons[5] = 2;

  const SummaryRosterEntry roster[] = {
      Entry(4, kScoreSummaryAllies, u"Local player name long"),
      Entry(5, kScoreSummaryAxis, u"Watcher", true),
      Entry(6, kScoreSummaryAllies, u"Second"),
  };
  CScoreSummary& summary = CScoreSummary::Get();
  summary.Rebuild(roster, 3);
  // Axis has only a spectator, so it gets no faction row either, and index 1 below is already past
  // the end.
  ASSERT_EQ(summary.faction_count, 1);
  EXPECT_EQ(summary.factions[0].name, kScoreSummaryAllies);
  EXPECT_EQ(summary.PlayerCount(0), 2);
  EXPECT_EQ(summary.PlayerCount(1), 0);
  EXPECT_EQ(std::u16string(summary.PlayerName(0, 0)), u"Local player na");
  EXPECT_EQ(std::u16string(summary.PlayerName(0, 2)), u"Unknown");
  EXPECT_EQ(std::u16string(summary.RatingText(3, 0)), u"Unknown");
  const CScoreSummaryPlayer& local = summary.factions[0].players[0];
  EXPECT_EQ(local.feat_kinds[3], 2);
  EXPECT_EQ(local.feat_kinds[kFeatReprimand], 1);
  // No par record for the faction: every category and the rating are 0.
  EXPECT_EQ(local.rating, 0);
  EXPECT_EQ(std::u16string(local.collateral_text), u"0%");
  EXPECT_EQ(local.ribbons, 2);
  EXPECT_EQ(summary.local_medals[3], 2);
  EXPECT_EQ(summary.local_reprimands, 1);
  EXPECT_EQ(summary.local_ribbons, 2);
  EXPECT_EQ(std::u16string(summary.local_name), u"Local player na");
}

TEST_F(ScoreSummaryTest, WithoutALocalRecordTheCountsStayAndTheNameEmpties) {
  AddFaction(kScoreSummaryAllies, 0);
  // The keeper's reset empties the overview too.
  CScoreKeeper::Get().Reset();
  CScoreSummary& summary = CScoreSummary::Get();
  // Seeded after the keeper's reset, which would wipe them; the 7 must survive the rebuild while
  // the name must not.
  summary.local_medals[0] = 7;
  summary.local_name[0] = u'x';
  const SummaryRosterEntry roster[] = {Entry(9, kScoreSummaryAllies, u"Nobody")};
  // The count of 0 makes the roster empty although the array holds an entry.
  summary.Rebuild(roster, 0);
  EXPECT_EQ(summary.local_medals[0], 7);
  EXPECT_EQ(summary.local_name[0], 0);
  EXPECT_EQ(summary.faction_count, 0);
}

TEST_F(ScoreSummaryTest, TheFeatsAreAwardedAnewToTheWinners) {
  AddFaction(kScoreSummaryAllies, 0);
  CPlayerManager::Get().current_faction = kScoreSummaryAllies;
  auto* local = new CPlayerRecord(CPlayerRecord::Blank{});
  local->faction = kScoreSummaryAllies;
  CPlayerManager::Get().records.push_back(local);
  CScoreKeeper& keeper = CScoreKeeper::Get();
  // Kind 2 links feat 23 to local_medals[2], so a wrong award would show in both final checks.
  keeper.feat_table.entries[23].kind = 2;
  keeper.EndMission(kScoreSummaryAllies);
  CScoreTarget* record = keeper.FindOrCreatePlayer(-1);
  ASSERT_NE(record, nullptr);
  record->feat_counts[5] = 9;  // cleared before the award
  RebuildScoreSummary();
  EXPECT_EQ(record->feat_counts[5], 0);
  // Won without losses on difficulty 0: no feat of a rule.
  EXPECT_EQ(record->feat_counts[23], 0);
  EXPECT_EQ(CScoreSummary::Get().local_medals[2], 0);
}

TEST_F(ScoreSummaryTest, WithNoFactionToNameTheHeadingIsEmpty) {
  // Filled beforehand so that the check fails if the function leaves the buffer untouched.
  char16_t heading[128] = u"previous match";
  // Axis was never created in this test, so the winner has no faction entry to take a name from.
  CPlayerManager::Get().current_faction = kScoreSummaryAxis;
  CScoreKeeper::Get().EndMission(kScoreSummaryAxis);
  BuildScoreHeading(heading, 128);
  EXPECT_EQ(heading[0], 0);
}

}  // namespace
