// The score keeper's per-frame totals over eight faction records and ten
// objectives, and a feat award over a log of 2,000 actions.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "rules/score_keeper.h"
#include "shell/shell_services.h"
#include "world/core.h"

namespace {

void BM_ScoreUpdateTotals(benchmark::State& state) {
  CScoreKeeper& keeper = CScoreKeeper::Get();
  keeper.Reset();
  for (uint32_t f = 0; f < 8; ++f) {
    keeper.AddFactionRow(100 + f);
    // The amount differs by faction and stat: faction 103 gets 3 + 4 = 7 for stat 4.
    for (int k = 0; k < CScoreKeeper::kFactionStatCount; ++k)
      keeper.AddStat(static_cast<ScoreStat>(k), static_cast<int32_t>(f + k), 100 + f);
  }
  // Weights climb by one from -10, so the first stats pull a total down.
  for (int k = 0; k < CScoreKeeper::kFactionStatCount; ++k) keeper.stat_weights[k] = k - 10;
  // The faction wraps after eight, so objectives 508 and 509 go to factions 100 and 101 again.
  for (uint32_t i = 0; i < 10; ++i) keeper.AddObjective(500 + i, 10, 100 + i % 8, 1);
  for (auto _ : state) {
    keeper.UpdateTotals();
    benchmark::DoNotOptimize(keeper.factions[7].total);
  }
  keeper.Reset();
  for (int32_t& weight : keeper.stat_weights) weight = 0;
}
BENCHMARK(BM_ScoreUpdateTotals);

void BM_ScoreAwardFeats(benchmark::State& state) {
  CScoreKeeper& keeper = CScoreKeeper::Get();
  keeper.Reset();
  CPlayerManager& roster = CPlayerManager::Get();
  std::vector<CPlayerRecord*> players;
  std::vector<std::unique_ptr<CCore>> units;
  for (int p = 0; p < 4; ++p) {
    auto* record = new CPlayerRecord(CPlayerRecord::Blank{});
    record->player_id = p;
    // Players 0 and 2 share faction 100, players 1 and 3 faction 101.
    record->faction = 100u + static_cast<uint32_t>(p % 2);
    roster.records.push_back(record);
    players.push_back(record);
    units.push_back(std::make_unique<CCore>(0x2000u + static_cast<uint32_t>(p), nullptr));
    units.back()->player_id = p;
    units.back()->faction = record->faction;
    units.back()->control_kind = p == 3 ? 1 : 2;
  }
  // Pairs repeat every 12 actions. Player 3 is never the attacker; i = 0 gives 0 against 1, i = 3
  // gives 0 against itself, and i = 9 gives 0 against its teammate 2.
  for (int i = 0; i < 2000; ++i) {
    CCore* attacker = units[static_cast<size_t>(i % 3)].get();
    CCore* victim = units[static_cast<size_t>((i + 1) % 4)].get();
    keeper.RecordKill(attacker, victim, i % 7);
  }
  for (auto _ : state) {
    keeper.AwardFeats();
    benchmark::DoNotOptimize(keeper.Targets().front()->feat_counts[0]);
  }
  keeper.Reset();
  // Each record leaves the shared roster before it is deleted, so the roster keeps no dangling
  // pointer.
  for (CPlayerRecord* record : players) {
    std::erase(roster.records, record);
    delete record;
  }
}
BENCHMARK(BM_ScoreAwardFeats);

}  // namespace
