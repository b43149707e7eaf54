/*
 * Checks how frame times are gathered under a state's name and reduced to a median, high
 * percentiles and a worst value. NearestRankPercentile is tested alone on sorted values first,
 * then through CFrameTimeStatistics, whose Add feeds both Summaries and the printed Lines. Times
 * go in as nanoseconds and are printed as microseconds.
 */
#include "core/time/frame_time_statistics.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

struct PercentileCase {
  std::vector<uint64_t> sorted;
  uint32_t percent;
  uint64_t expected;
};

TEST(NearestRankPercentile, TakesTheValueAtTheRoundedUpRank) {
  const std::vector<uint64_t> ten = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  const std::vector<uint64_t> four = {15, 20, 35, 50};
  // The rank is percent times count over 100, rounded up and held between 1 and the count. For 51
  // percent of four values, 2.04 becomes rank 3, which is 35; percent 0 gives the first value, 250
  // the last, and an empty list 0.
  const PercentileCase cases[] = {
      {ten, 50, 5},   {ten, 90, 9},   {ten, 99, 10},  {ten, 100, 10}, {ten, 1, 1},     {ten, 0, 1},
      {ten, 250, 10}, {four, 50, 20}, {four, 51, 35}, {four, 25, 15}, {four, 26, 20},  {four, 99, 50},
      {{42}, 50, 42}, {{42}, 99, 42}, {{}, 50, 0},    {{}, 100, 0},   {{7, 7, 7}, 90, 7},
  };
  for (const PercentileCase& c : cases) {
    EXPECT_EQ(NearestRankPercentile(c.sorted, c.percent), c.expected)
        << c.sorted.size() << " values, percent " << c.percent;
  }
}

// As 37 and 100 share no factor, (i * 37) % 100 takes every value from 0 to 99 once, so rank 90
// holds exactly 90000 ns.
TEST(FrameTimeStatistics, SummarisesEachStateOnItsOwnFrames) {
  CFrameTimeStatistics stats;
  EXPECT_TRUE(stats.Empty());
  // "Game": 1 to 100 microseconds, given out of order; "Shell": two frames.
  for (uint64_t i = 0; i < 100; ++i) stats.Add("Game", ((i * 37) % 100 + 1) * 1000);
  stats.Add("Shell", 5000);
  stats.Add("Shell", 3000);
  const std::vector<CFrameTimeStatistics::Summary> summaries = stats.Summaries();
  ASSERT_EQ(summaries.size(), 2u);
  EXPECT_EQ(summaries[0].state, "Game");
  EXPECT_EQ(summaries[0].frames, 100u);
  EXPECT_EQ(summaries[0].median_ns, 50000u);
  EXPECT_EQ(summaries[0].p90_ns, 90000u);
  EXPECT_EQ(summaries[0].p99_ns, 99000u);
  EXPECT_EQ(summaries[0].worst_ns, 100000u);
  EXPECT_EQ(summaries[1].state, "Shell");
  EXPECT_EQ(summaries[1].frames, 2u);
  // With two frames the median is rank 1 of the sorted pair, so the lower one, with no averaging.
  EXPECT_EQ(summaries[1].median_ns, 3000u);
  EXPECT_EQ(summaries[1].p90_ns, 5000u);
  EXPECT_EQ(summaries[1].worst_ns, 5000u);
}

TEST(FrameTimeStatistics, PrintsOneLineAStateInMicroseconds) {
  CFrameTimeStatistics stats;
  stats.Add("Game paused", 24500);
  stats.Add("", 1000);
  const std::vector<std::string> lines = stats.Lines();
  ASSERT_EQ(lines.size(), 2u);
  // States come in the order they were first added; sorting by name would put the empty one,
  // printed as "unknown", first.
  EXPECT_EQ(lines[0], "Game paused: 1 frames, median 24.5 us, p90 24.5 us, p99 24.5 us, worst 24.5 us");
  EXPECT_EQ(lines[1], "unknown: 1 frames, median 1.0 us, p90 1.0 us, p99 1.0 us, worst 1.0 us");
  stats.Clear();
  EXPECT_TRUE(stats.Empty());
  EXPECT_TRUE(stats.Lines().empty());
}

TEST(FrameTimeStatistics, PercentilesFollowTheLatestWindowWhileTheWorstCoversEveryFrame) {
  CFrameTimeStatistics stats;
  // One long frame first, then a full window of short ones: the long frame
  // leaves the percentiles but stays the worst.
  stats.Add("Game", 9000000);
  for (uint32_t i = 0; i < CFrameTimeStatistics::kWindow; ++i) stats.Add("Game", 2000 + (i % 2) * 1000);
  const CFrameTimeStatistics::Summary s = stats.Summaries().at(0);
  EXPECT_EQ(s.frames, uint64_t{CFrameTimeStatistics::kWindow} + 1);
  // The short frames alternate between 2000 and 3000 starting with 2000, so the middle rank falls
  // on 2000 whether the window is odd or even.
  EXPECT_EQ(s.median_ns, 2000u);
  EXPECT_EQ(s.p99_ns, 3000u);
  EXPECT_EQ(s.worst_ns, 9000000u);
}

}  // namespace
