// A match search's hosts on the in-process fabric: the reply-only lookup
// drops the silent hosts in their order, then timed probes measure the
// rest; cancels, wrong states and the capacity.
#include "online/match_search.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/clock/clock.h"
#include "platform/network/loopback_network.h"
#include "platform/network/session_keys.h"

namespace {

class MatchSearchTest : public ::testing::Test {
 protected:
  static constexpr int kHosts = 16;
  void SetUp() override {
    previous_clock_ = platform::SetClock(&clock_);
    previous_network_ = platform::SetNetwork(&searcher_);
    const uint8_t reply[19] = {};
    for (int i = 0; i < kHosts; ++i) {
      // Host i has the last address byte i + 1, so host 0 is 10.0.1.1.
      hosts_.push_back(std::make_unique<platform::LoopbackHost>(fabric_, platform::MakeAddress(10, 0, 1, uint8_t(i + 1))));
      listeners_.push_back(std::make_unique<platform::QualityListener>());
      // Hosts 2, 7 and 11 do not answer.
      if (i != 2 && i != 7 && i != 11) {
        // A silent host still has its address and a listener object, only not an enabled one. That
        // keeps the two vectors at the same indexes.
        ASSERT_TRUE(listeners_.back()->Enable(*hosts_.back(), reply, sizeof(reply)));
      }
    }
  }
  void TearDown() override {
    // The listeners go first because they were enabled on hosts, which live until the fixture's
    // members are destroyed.
    listeners_.clear();
    platform::SetNetwork(previous_network_);
    platform::SetClock(previous_clock_);
  }
  // Writes the index into the id, the open count and the level, so a mixed-up record shows: record
  // 5 has id 5, count 5 and level 105. Beyond 16 the hosts repeat, so record 17 names host 1
  // again.
  std::vector<online_wire::SessionRecord> Records(int count) {
    std::vector<online_wire::SessionRecord> records(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
      platform::MakeAddressRecord(hosts_[static_cast<size_t>(i % kHosts)]->OwnAddress(), 0, records[i].host.data());
      records[i].session_id[0] = static_cast<uint8_t>(i);
      records[i].counts[1] = static_cast<uint32_t>(i);
      records[i].attributes.push_back({online_wire::kAttrLevel, false, 100u + static_cast<uint64_t>(i), {}});
      records[i].attributes.push_back({online_wire::kAttrName, true, 0, u"host"});
    }
    return records;
  }
  // Pumps the search and the listeners until the search is done.
  void RunUntilDone(CMatchSearch& search) {
    // The limit of 400 steps, 4000 ms on the manual clock, keeps a stuck search from hanging the
    // test. The loop then simply ends, and the caller's checks must notice.
    for (int step = 0; step < 400 && search.state != CMatchSearch::kDone; ++step) {
      // Listeners go before the search, so a probe sent in one step can be answered before the
      // next Update.
      for (auto& listener : listeners_) listener->Pump();
      search.Update();
      clock_.AdvanceMs(10);
    }
  }

  platform::ManualClock clock_{1000};
  platform::IClock* previous_clock_ = nullptr;
  platform::INetwork* previous_network_ = nullptr;
  // Must stay above the hosts: members are destroyed in reverse order, so the fabric outlives the
  // hosts built on it.
  platform::LoopbackFabric fabric_;
  platform::LoopbackHost searcher_{fabric_, platform::MakeAddress(10, 0, 2, 1)};
  std::vector<std::unique_ptr<platform::LoopbackHost>> hosts_;
  std::vector<std::unique_ptr<platform::QualityListener>> listeners_;
};

TEST_F(MatchSearchTest, SixteenResultsWithThreeSilentHostsKeepThirteenInTheirOrderThenAreMeasured) {
  CMatchSearch search(CMatchSearch::kCustomMatch);
  search.TakeResults(Records(16));
  EXPECT_EQ(search.state, CMatchSearch::kReadingReplies);
  // Zero probes marks the reply-only lookup, which asks whether a host answers and times nothing.
  EXPECT_EQ(search.LastProbes(), 0);
  RunUntilDone(search);
  ASSERT_EQ(search.result_count, 13u);
  std::vector<int> kept;
  for (uint32_t i = 0; i < search.result_count; ++i) {
    // The id is the record's original index, so this list shows both which records survived and in
    // what order.
    kept.push_back(search.results[i].session_id[0]);
    // Each keeps its own record.
    EXPECT_EQ(search.results[i].level, 100u + search.results[i].session_id[0]);
    EXPECT_EQ(search.results[i].open_public, search.results[i].session_id[0]);
    // -1 stands for not measured yet.
    EXPECT_EQ(search.results[i].quality, -1);
  }
  EXPECT_EQ(kept, (std::vector<int>{0, 1, 3, 4, 5, 6, 8, 9, 10, 12, 13, 14, 15}));
  // Every later lookup times 8 probes.
  ASSERT_EQ(search.Remeasure(), 0);
  EXPECT_EQ(search.state, CMatchSearch::kMeasuring);
  EXPECT_EQ(search.LastProbes(), platform::kLookupProbes);
  RunUntilDone(search);
  for (uint32_t i = 0; i < search.result_count; ++i) {
    // Quality now equals the place in the shortened list, not the original index: record 3 sits at
    // index 2 and gets 2.
    EXPECT_EQ(search.results[i].quality, static_cast<int32_t>(i));
    EXPECT_GE(search.RoundTripMs(i), 0);
    EXPECT_GT(search.QualityBand(i), 0u);
  }
  // A finished measurement ends in the done state again, so it can be repeated.
  ASSERT_EQ(search.Remeasure(), 0);
  EXPECT_EQ(search.LastProbes(), platform::kLookupProbes);
}

// Neither search is pumped, so the counts are those right after TakeResults, before silent hosts
// are dropped. Of 20 records a quick match takes 8 and a custom match 16.
TEST_F(MatchSearchTest, ResultsAreHeldToTheCapacityBeforeTheyAreFilled) {
  CMatchSearch quick(CMatchSearch::kQuickMatch);
  quick.TakeResults(Records(20));
  EXPECT_EQ(quick.result_count, 8u);
  CMatchSearch custom(CMatchSearch::kCustomMatch);
  custom.TakeResults(Records(20));
  EXPECT_EQ(custom.result_count, 16u);
}

TEST_F(MatchSearchTest, ARemeasureOutsideTheDoneStateAndACancelledSearchDoNothing) {
  CMatchSearch search(CMatchSearch::kQuickMatch);
  // Refused while idle, and below while the replies are still being read.
  EXPECT_EQ(search.Remeasure(), CMatchSearch::kWrongState);
  search.TakeResults(Records(4));
  EXPECT_EQ(search.Remeasure(), CMatchSearch::kWrongState);
  search.Cancel();
  EXPECT_EQ(search.state, CMatchSearch::kIdle);
  EXPECT_EQ(search.result, 1);
  EXPECT_EQ(search.result_count, 0u);
  // After a cancel, an update must not pick the lookup up again: it returns 0 and the state stays
  // idle.
  EXPECT_EQ(search.Update(), 0);
  EXPECT_EQ(search.state, CMatchSearch::kIdle);
}

}  // namespace
