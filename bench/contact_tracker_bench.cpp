// Speed of the contact tracker's frame over a full pool: 64 records of
// soldiers each seen by all 13 observer slots in turn (the ageing, the
// forgetting test and the look-ups by unit), and of the per-frame pair set
// filled with 64 (actor, observer) pairs.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "ai/ai_soldier.h"
#include "core/debug/log.h"
#include "hud/contact_tracker.h"
#include "world/core.h"
#include "world/game_object.h"

namespace {

struct Soldier {
  explicit Soldier(uint32_t id) : core(id, &actor) {
    actor.SetUnit(&unit);
    actor.core = &core;
    core.spawn_state = CCore::kSpawned;
  }
  ~Soldier() { actor.SetUnit(nullptr); }
  CGameObject unit;
  CAISoldier actor;
  CCore core;
};

void BM_ContactTrackerFrame(benchmark::State& state) {
  SetLogLevel(LogLevel::Off);
  std::vector<std::unique_ptr<Soldier>> soldiers;
  CContactTracker& tracker = CContactTracker::Get();
  tracker.Clear();
  for (uint32_t i = 0; i < CContactTracker::kPoolSize; ++i) {
    soldiers.push_back(std::make_unique<Soldier>(0x4000 + i));
    CContactRecord* record = tracker.AddRecord(&soldiers.back()->core);
    for (int slot = 1; slot < CContactRecord::kSlots; ++slot)
      record->observations[slot].time_since_seen = static_cast<float>(slot);
  }
  int frame = 0;
  for (auto _ : state) {
    tracker.ClearSightings();
    // Each frame one observer slot sees every record's unit again.
    const int slot = 1 + frame++ % (CContactRecord::kSlots - 1);
    for (CContactRecord* record = tracker.head; record != nullptr; record = record->next) {
      record->observations[slot].held = 1;
      record->observations[slot].time_since_seen = 0.0f;
    }
    tracker.Update(0.033f);
    benchmark::DoNotOptimize(tracker.FindRecord(&soldiers.back()->core));
  }
  tracker.Clear();
}
BENCHMARK(BM_ContactTrackerFrame);

void BM_ContactPairSetFill(benchmark::State& state) {
  std::vector<std::unique_ptr<Soldier>> soldiers;
  for (uint32_t i = 0; i < 64; ++i) soldiers.push_back(std::make_unique<Soldier>(0x5000 + i));
  for (auto _ : state) {
    ContactPairSet set;
    for (const auto& soldier : soldiers) set.Insert(&soldier->actor, 0x1234u);
    benchmark::DoNotOptimize(set.Contains(&soldiers.front()->actor, 0x1234u));
  }
}
BENCHMARK(BM_ContactPairSetFill);

}  // namespace
