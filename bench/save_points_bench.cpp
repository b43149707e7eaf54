// The save points' per-frame work with 64 points registered: the update of
// their fades and the pulse, the draw (with no unit under the HUD the rings'
// walk stops early, so the ring's arithmetic is measured on its own), and the
// ring of one point.
#include <benchmark/benchmark.h>

#include "script/npc/group_manager.h"

namespace {

void Register64(CSavePointManager& manager) {
  manager.Begin();
  for (uint32_t key = 1; key <= 64; ++key) manager.RegisterSavePoint(key, true, key);
  for (CSavePointManager::SavePoint& point : manager.SavePoints()) point.active = 1;
}

void BM_SavePointsUpdate(benchmark::State& state) {
  CSavePointManager& manager = CSavePointManager::Get();
  Register64(manager);
  for (auto _ : state) manager.Update(0.033f);
  manager.End();
}
BENCHMARK(BM_SavePointsUpdate);

void BM_SavePointsDraw(benchmark::State& state) {
  CSavePointManager& manager = CSavePointManager::Get();
  Register64(manager);
  for (auto _ : state) manager.Draw();
  manager.End();
}
BENCHMARK(BM_SavePointsDraw);

void BM_SavePointRings64(benchmark::State& state) {
  float fade = 0.0f;
  for (auto _ : state) {
    for (int i = 0; i < 64; ++i) {
      fade = fade > 2.0f ? 0.0f : fade + 0.01f;
      benchmark::DoNotOptimize(CSavePointManager::RingOf(Vector3{3.0f, 4.0f, 0.0f}, fade, 0.5f));
    }
  }
}
BENCHMARK(BM_SavePointRings64);

}  // namespace
