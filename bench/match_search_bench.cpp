// Costs of a 16-result search's intake and reply lookup on the in-process
// fabric, and of reading a leaderboard page of 16 rows.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "online/match_search.h"
#include "online/stats_board.h"
#include "platform/clock/clock.h"
#include "platform/network/loopback_network.h"
#include "platform/network/session_keys.h"

namespace {

// Measures two online paths in memory. The search benchmark gives sixteen loopback hosts a
// listener each, hands their records to one search and steps it until it reports done. The
// leaderboard benchmark converts sixteen prepared rows of wire values into a board. The search
// runs on a manual clock and a replaced network, both put back at the end.
void BM_SixteenResultSearchWithItsLookup(benchmark::State& state) {
  platform::ManualClock clock(1000);
  platform::IClock* previous_clock = platform::SetClock(&clock);
  platform::LoopbackFabric fabric;
  platform::LoopbackHost searcher(fabric, platform::MakeAddress(10, 0, 2, 1));
  platform::INetwork* previous_network = platform::SetNetwork(&searcher);
  std::vector<std::unique_ptr<platform::LoopbackHost>> hosts;
  std::vector<std::unique_ptr<platform::QualityListener>> listeners;
  std::vector<online_wire::SessionRecord> records(16);
  const uint8_t reply[19] = {};
  for (int i = 0; i < 16; ++i) {
    // The last address byte runs from 1 to 16, so no two hosts share an address.
    hosts.push_back(std::make_unique<platform::LoopbackHost>(fabric, platform::MakeAddress(10, 0, 1, uint8_t(i + 1))));
    listeners.push_back(std::make_unique<platform::QualityListener>());
    listeners.back()->Enable(*hosts.back(), reply, sizeof(reply));
    platform::MakeAddressRecord(hosts.back()->OwnAddress(), 0, records[i].host.data());
    records[i].attributes.push_back({online_wire::kAttrName, true, 0, u"a match"});
  }
  CMatchSearch search(CMatchSearch::kCustomMatch);
  for (auto _ : state) {
    search.TakeResults(records);
    // Simulated time moves only by the 1 ms step here, so waiting costs loop passes rather than
    // real time. Listeners are pumped before the search updates, so they can answer what an
    // earlier pass sent.
    while (search.state != CMatchSearch::kDone) {
      for (auto& listener : listeners) listener->Pump();
      search.Update();
      clock.AdvanceMs(1);
    }
    benchmark::DoNotOptimize(search.result_count);
  }
  // The listeners go first, while the hosts they were enabled on still exist.
  listeners.clear();
  platform::SetNetwork(previous_network);
  platform::SetClock(previous_clock);
}
BENCHMARK(BM_SixteenResultSearchWithItsLookup);

void BM_LeaderboardPageOfSixteenRows(benchmark::State& state) {
  std::vector<std::vector<online_wire::StatValue>> page(16);
  for (auto& row : page)
    for (uint16_t id : online_wire::kStatIds) row.push_back({id, online_wire::StatTypeOf(id), 7, u"ranked-01"});
  static CStatsBoard board;
  for (auto _ : state) {
    // Each iteration overwrites the same sixteen rows of the static board.
    for (uint32_t i = 0; i < page.size(); ++i) CStatsBoard::FillRow(board.rows[i], page[i]);
    benchmark::DoNotOptimize(board.rows[15].values[0]);
  }
}
BENCHMARK(BM_LeaderboardPageOfSixteenRows);

}  // namespace
