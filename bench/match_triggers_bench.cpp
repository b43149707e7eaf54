// The match triggers' scans over a full match log of 2,000 kills between two
// factions' units: a versus trigger's scan (one every 30 updates) from a
// fresh trigger, so that it walks and counts the whole log, and a score
// trigger's count of the kills and of the enemy kills of one faction.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "core/debug/log.h"
#include "core/text/crc_string.h"
#include "rules/score_keeper.h"
#include "script/actions/match_objective_behaviours.h"
#include "world/core.h"

namespace {

constexpr uint32_t kAllies = CrcStringConst("Allies");
constexpr uint32_t kAxis = CrcStringConst("Axis");
constexpr int kMatchKills = 2000;

// Eight players' units a side; every kill a second after the last.
struct MatchLog {
  MatchLog() {
    CScoreKeeper& keeper = CScoreKeeper::Get();
    keeper.Reset();
    for (uint32_t u = 0; u < 16; ++u) {
      units.push_back(std::make_unique<CCore>(0x3000u + u, nullptr));
      units.back()->faction = u < 8 ? kAllies : kAxis;
      units.back()->control_kind = 2;
      units.back()->player_id = 1000 + static_cast<int32_t>(u);
    }
    for (int i = 0; i < kMatchKills; ++i) {
      const CCore* attacker = units[static_cast<size_t>(i % 16)].get();
      const CCore* victim = units[static_cast<size_t>((i + 5) % 16)].get();
      keeper.RecordKill(attacker, victim, i % 7);
    }
    float time = 0.0f;
    for (const auto& action : keeper.Actions()) {
      time += 1.0f;
      if (action != nullptr) action->time = time;
    }
  }
  ~MatchLog() { CScoreKeeper::Get().Reset(); }
  std::vector<std::unique_ptr<CCore>> units;
};

void BM_VersusTriggerScan(benchmark::State& state) {
  SetLogLevel(LogLevel::Warning);
  const MatchLog log;
  int32_t kills = 0;
  for (auto _ : state) {
    CCreateVSTrigger versus;
    versus.ReadParam("Killers", "Allies");
    versus.ReadParam("Targets", "Axis");
    versus.ReadParam("Value", "100000");
    for (int u = 0; u < CCreateVSTrigger::kScanUpdates; ++u) versus.Update();
    kills = versus.KillCount();
    benchmark::DoNotOptimize(kills);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kMatchKills);
  state.counters["kills"] = static_cast<double>(kills);
}
BENCHMARK(BM_VersusTriggerScan)->Unit(benchmark::kMicrosecond);

void BM_ScoreTriggerCount(benchmark::State& state) {
  SetLogLevel(LogLevel::Warning);
  const MatchLog log;
  const uint32_t event = static_cast<uint32_t>(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(CCreateScoreTrigger::CountEvent(kAllies, event));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kMatchKills);
  state.counters["events"] = static_cast<double>(CCreateScoreTrigger::CountEvent(kAllies, event));
}
BENCHMARK(BM_ScoreTriggerCount)->Arg(kScoreEventKills)->Arg(kScoreEventEnemyKills)->Unit(benchmark::kMicrosecond);

}  // namespace
