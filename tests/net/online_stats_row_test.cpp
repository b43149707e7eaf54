// The statistics row a match adds: the counts, the rating sum and the
// board's rating, the caps and the counters.
#include "net/online_stats_row.h"

#include <gtest/gtest.h>

#include "rules/stat_counters.h"

namespace {

// Tests that set just a few values rely on this clearing: counter 1, which no test writes, has to
// read back as 0.
CStatsBoard::Row StartRow() {
  CStatsBoard::Row row;
  CStatsBoard::ClearRow(row);
  return row;
}

TEST(OnlineStatsRow, MatchesAddToTheStoredRowAndRateIt) {
  struct Case {
    const char* name;
    // Value 0 counts matches, values 1 to 5 take the five feat counts in order, and value 6 sums
    // the ratings.
    int64_t stored[7];
    int32_t feats[5];
    int32_t rating;
    int64_t want[7];
    // Worked out from the new totals with whole-number division: the second case gives 120/4 = 30,
    // 5/4 = 1, 2*999 = 1998 and 999 from value 2. The stored match count could not be the divisor,
    // being 0 before a first match.
    int64_t board_rating;
  };
  const Case cases[] = {
      // A first upload: 50/1 + 4/4 + 2*2 + 3/10 - 1 + 1.
      {"a first match", {0, 0, 0, 0, 0, 0, 0}, {2, 1, 4, 3, 1}, 50, {1, 2, 1, 4, 3, 1, 50}, 55},
      {"counts held at 999", {3, 998, 999, 0, 0, 0, 90}, {5, 5, 5, 0, 0}, 30, {4, 999, 999, 5, 0, 0, 120}, 30 + 1 + 1998 + 999},
      {"reprimands outweigh", {1, 0, 0, 0, 0, 900, 0}, {0, 0, 0, 0, 50}, -40, {2, 0, 0, 0, 0, 950, -40}, -20 - 950},
      // The sum of ratings wraps at 32 bits instead of overflowing.
      {"a wrapping rating sum", {1, 0, 0, 0, 0, 0, 0x7FFFFFFF}, {0, 0, 0, 0, 0}, 1, {2, 0, 0, 0, 0, 0, INT32_MIN},
       INT32_MIN / 2},
  };
  for (const Case& c : cases) {
    CStatsBoard::Row row = StartRow();
    for (int i = 0; i < 7; ++i) row.values[i] = c.stored[i];
    MatchStatistics match;
    for (int k = 0; k < 5; ++k) match.feats_of_kind[k] = c.feats[k];
    match.rating = c.rating;
    ComposeStatsRow(row, &match, "alice");
    for (int i = 0; i < 7; ++i) EXPECT_EQ(row.values[i], c.want[i]) << c.name << " value " << i;
    EXPECT_EQ(row.values[CStatsBoard::kRatingIndex], c.board_rating) << c.name;
    EXPECT_EQ(std::u16string(row.name), u"alice") << c.name;
  }
}

TEST(OnlineStatsRow, CountersAddOneByOneHeldTo0Through999) {
  CStatsBoard::Row row = StartRow();
  StatCounters stored;
  stored.Add(0, 990);
  stored.Add(5, 3);
  // The packed counter words follow the seven plain values, hence the offset of 7.
  for (int k = 0; k < StatCounters::kPackedWords; ++k) row.values[7 + k] = static_cast<int64_t>(stored.GetPackedData()[k]);
  MatchStatistics match;
  match.counters[0] = 20;
  // 3 - 10 would go below zero and is held at 0, as 990 + 20 is held at 999.
  match.counters[5] = -10;
  match.counters[31] = 7;
  ComposeStatsRow(row, &match, "a name longer than sixteen");
  CStatsBoard board;
  board.rows[0] = row;
  EXPECT_EQ(board.RowFeatCount(0, 0), 999);
  EXPECT_EQ(board.RowFeatCount(0, 5), 0);
  EXPECT_EQ(board.RowFeatCount(0, 31), 7);
  EXPECT_EQ(board.RowFeatCount(0, 1), 0);
  // The 26-character name is cut to the limit, and a terminator must follow it for the string to
  // end there.
  EXPECT_EQ(std::u16string(row.name).size(), CStatsBoard::kNameChars);
}

TEST(OnlineStatsRow, WithoutARecordOnlyTheMatchIsCounted) {
  CStatsBoard::Row row = StartRow();
  row.values[0] = 4;
  row.values[1] = 9;
  row.values[CStatsBoard::kRatingIndex] = 77;
  ComposeStatsRow(row, nullptr, "bob");
  EXPECT_EQ(row.values[0], 5);
  EXPECT_EQ(row.values[1], 9);
  // The rating stays as stored; recomputing it from the 9 in value 1 would give 2*9 = 18.
  EXPECT_EQ(row.values[CStatsBoard::kRatingIndex], 77);
}

}  // namespace
