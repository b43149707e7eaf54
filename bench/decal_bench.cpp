// Decals and impacts in the sample level "outpost", loaded through the
// program's own path: one bullet hole laid on the bunker's stone wall (ray,
// triangles cut to the box, weld, ring), one fade step of the hole ring kept
// at 90 % use, and one environment frame update with both effect lists full
// of tracers.
#include <benchmark/benchmark.h>

#include "effects/impacts/bullet_tracer.h"
#include "effects/impacts/decal_manager.h"
#include "effects/impacts/impact_manager.h"
#include "sample_level_entry.h"
#include "sample_program.h"

namespace {

using bench_support::EnterSampleLevel;
using bench_support::SampleProgram;

// Holes along the wall at x = 10 north of the ramp, each 0.5 from the last
// so that the overlap test lets them in; the ring overwrites its oldest.
void BM_PutDecalOnTheWall(benchmark::State& state) {
  SampleProgram program;
  if (!EnterSampleLevel(state, program)) return;
  CDecalManager& decals = CDecalManager::Get();
  int i = 0;
  int64_t made = 0;
  for (auto _ : state) {
    const float y = 0.5f + 0.5f * static_cast<float>(i % 6);
    const float z = 2.5f + 0.5f * static_cast<float>((i / 6) % 4);
    ++i;
    made += decals.PutDecal(CDecalManager::kHoleBuffer, Vector3{0.0f, y, z}, Vector3{11.0f, y, z}, 0.1f,
                            CDecalManager::kKindBySurface, 0.3f, true) >= 0;
  }
  state.counters["made_share"] = static_cast<double>(made) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PutDecalOnTheWall);

// The hole ring filled past 90 % (all 768 decals live): each update of
// 1/30 s runs one fade step over the 30 oldest.
void BM_HoleRingFadeAtNinetyPercent(benchmark::State& state) {
  CDecalBuffer ring(768, 4096, 5500, 0.015f, 30);
  const Vector3 quad[4] = {{0, 0, 0}, {0.1f, 0, 0}, {0.1f, 0.1f, 0}, {0, 0.1f, 0}};
  const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
  DecalPlacement placement;
  placement.normal = Vector3{0, 0, 1};
  placement.tangent = Vector3{1, 0, 0};
  placement.bitangent = Vector3{0, 1, 0};
  placement.halfWidth = 0.05f;
  placement.rect = DecalRect{0.1f, 0.1f, 0.2f, 0.2f};
  for (int i = 0; i < 768; ++i) ring.AddDecal(quad, 4, indices, 6, placement);
  for (auto _ : state) ring.Update(1.0f / 30.0f);
  state.counters["fading"] = ring.OverFadeThreshold() ? 1.0 : 0.0;
}
BENCHMARK(BM_HoleRingFadeAtNinetyPercent);

// One environment update with N tracers in each effect list; the lists are
// filled again when the tracers run out.
void BM_UpdateEnvironmentFullLists(benchmark::State& state) {
  CImpactManager& impacts = CImpactManager::Get();
  const int count = static_cast<int>(state.range(0));
  auto fill = [&] {
    impacts.Teardown();
    for (int i = 0; i < count; ++i) {
      impacts.first_effects.PushBack(
          new CBulletTracer(Vector3{0, 1, 0}, Vector3{static_cast<float>(i), 1, 50}));
      impacts.second_effects.PushBack(
          new CBulletTracer(Vector3{0, 1, 0}, Vector3{static_cast<float>(i), 1, 50}));
    }
  };
  fill();
  int frame = 0;
  for (auto _ : state) {
    // A tracer lives 0.14 s: 0.001 s steps keep them alive for 139 frames.
    if (++frame % 130 == 0) {
      state.PauseTiming();
      fill();
      state.ResumeTiming();
    }
    impacts.UpdateEnvironment(0.001f);
  }
  impacts.Teardown();
}
BENCHMARK(BM_UpdateEnvironmentFullLists)->Arg(16)->Arg(64);

}  // namespace
