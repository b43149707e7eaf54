// The particle simulation's costs: one update of the manager with both
// particle pools full (1,024 effect and 512 replicated particles), the smoke
// query along a segment that passes every particle of 255 clouds, and the
// snapshot share of those clouds written and read; and the update with both
// pools full under the level wind, eight blast winds and a wake.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "content/particle_template_source.h"
#include "core/debug/log.h"
#include "core/serial/bit_buffer.h"
#include "core/text/crc_string.h"
#include "effects/ambient/ambient_wind.h"
#include "effects/ambient/wind_source.h"
#include "effects/particles/particle_effect.h"
#include "effects/particles/particle_effect_manager.h"
#include "effects/particles/particle_pool.h"

namespace {

constexpr float kStep = 0.033333335f;

// "fill" lets 1,024 long-lived particles out at once, "cloud" two.
void Register() {
  CompiledParticleTemplates compiled;
  std::string error;
  CompileParticleTemplateImage(
      "template fill\n count 1024 0\n period 0.00001\n size 0.5 0.5\n speed 1 1\n direction -1 0 -1 2 1 2\n"
      " stage\n  mode 1\n  duration 1000 0\n  size 1 0\n  acceleration 0 -0.1 0 0 0 0\n"
      "template cloud\n count 2 0\n period 0.00001\n size 2 0\n offset -1 0 0 2 0 0\n stage\n"
      "  mode 2\n  duration 1000 0\n  size 3 0\n  velocity 0 0.1 0 0 0 0\n",
      "bench", &compiled, &error);
  RegisterCompiledParticleTemplates(compiled, "bench");
}

// 255 clouds of two particles along the x axis, 4 m apart, 10 m up.
void SpawnClouds() {
  CParticleEffectManager& manager = CParticleEffectManager::Get();
  for (int i = 0; i < 255; ++i)
    manager.SpawnReplicatedEffect(CrcString(0, "cloud"), Vector3{4.0f * i, 10.0f, 0});
  manager.Update(kStep);
}

void Clear() {
  CParticleEffectManager::Get().Reset();
  CParticleEffectManager::Get().ClearLists();
}

// Fills both pools (after the registered templates and whatever `prepare`
// adds) and times the manager's update.
template <class Prepare>
void TimeFullUpdate(benchmark::State& state, Prepare prepare) {
  SetLogLevel(LogLevel::Warning);
  Clear();
  Register();
  CParticleEffectManager& manager = CParticleEffectManager::Get();
  CWindSource* kept = prepare(manager);
  CParticleEffect* held = manager.SpawnEffectAt(CrcString(0, "fill"), Vector3{0, 0, 0});
  held->AddRef();
  SpawnClouds();
  for (auto _ : state) manager.Update(kStep);
  state.counters["particles"] =
      static_cast<double>(CParticlePool::Effects().Used() + CParticlePool::Replicated().Used());
  state.counters["sources"] = static_cast<double>(manager.Forces().size());
  held->Release();
  if (kept != nullptr) kept->Release();
  Clear();
}

void BM_UpdateWithBothPoolsFull(benchmark::State& state) {
  TimeFullUpdate(state, [](CParticleEffectManager&) -> CWindSource* { return nullptr; });
}
BENCHMARK(BM_UpdateWithBothPoolsFull);

void BM_UpdateWithBothPoolsFullInTheWind(benchmark::State& state) {
  TimeFullUpdate(state, [](CParticleEffectManager& manager) -> CWindSource* {
    CAmbientWind::CreateLevelWind(manager, 1.0f, 0.1f, 0.5f, 4.0f, 15.0f, CAmbientWind::kGustInterval);
    // Blasts that never end, spread over the clouds, and a wake along them
    // that the benchmark holds.
    for (int i = 0; i < 8; ++i)
      CAmbientWind::AddBlastSource(manager, Vector3{128.0f * i, 10.0f, 0.0f}, 12.0f, 1.0e9f);
    CWakeWind* wake = CAmbientWind::AddWindSource(manager, Vector3{1000, 12, 0}, Vector3{0, 12, 0}, 10.0f);
    wake->AddRef();
    return wake;
  });
}
BENCHMARK(BM_UpdateWithBothPoolsFullInTheWind);

void BM_SegmentBlockedOver255Clouds(benchmark::State& state) {
  Clear();
  Register();
  SpawnClouds();
  CParticleEffectManager& manager = CParticleEffectManager::Get();
  // Under the clouds: every particle is tested, none blocks.
  const Vector3 a{-10, 0, 0}, b{1100, 0, 0};
  for (auto _ : state) benchmark::DoNotOptimize(manager.SegmentBlocked(a, b));
  state.counters["particles"] = static_cast<double>(CParticlePool::Replicated().Used());
  Clear();
}
BENCHMARK(BM_SegmentBlockedOver255Clouds);

void BM_SnapshotWrite(benchmark::State& state) {
  Clear();
  Register();
  SpawnClouds();
  CBitBuffer buffer(1 << 20);
  for (auto _ : state) {
    buffer.SetPosition(0);
    CParticleEffectManager::Get().Serialize(buffer, 4);
  }
  state.counters["bits"] = static_cast<double>(buffer.GetPosition());
  Clear();
}
BENCHMARK(BM_SnapshotWrite);

void BM_SnapshotRead(benchmark::State& state) {
  Clear();
  Register();
  SpawnClouds();
  CBitBuffer buffer(1 << 20);
  CParticleEffectManager::Get().Serialize(buffer, 4);
  for (auto _ : state) {
    state.PauseTiming();
    Clear();
    Register();
    buffer.SetPosition(0);
    state.ResumeTiming();
    benchmark::DoNotOptimize(CParticleEffectManager::Get().Serialize(buffer, 5));
  }
  Clear();
}
BENCHMARK(BM_SnapshotRead);

}  // namespace
