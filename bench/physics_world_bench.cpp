// The physics world of the sample level "outpost", loaded through the
// program's own path: a closest-hit ray (CastRay, every field asked) and a
// line test (IsLineBlocked) over a fan of 64 segments across the level's
// ground, bunker and yard, on the line-of-sight layer; and one frame's
// world step (Update of 1/30 s: four sub-steps, the delayed removals and the
// sync of moved bodies) with the yard's bodies.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "app/app_state.h"
#include "app/game_state.h"
#include "app/level/level_start.h"
#include "physics/collision_layers.h"
#include "physics/physics_manager.h"
#include "render/level_render.h"
#include "sample_program.h"

namespace {

using bench_support::SampleProgram;

struct Segment {
  Vector4 from;
  Vector4 to;
};

// From 3 m above the yard and the open ground towards points all round,
// down to the ground: some strike the bunker, the crate or the ground, some
// nothing.
std::vector<Segment> Fan() {
  std::vector<Segment> fan;
  for (int i = 0; i < 64; ++i) {
    const float angle = static_cast<float>(i) * 0.09817477f;
    const float x = (i % 2 == 0) ? -30.0f : 0.0f;
    fan.push_back({{x, 3.0f, 20.0f - static_cast<float>(i % 4) * 10.0f, 1.0f},
                   {x + 40.0f * std::cos(angle), -1.0f, 40.0f * std::sin(angle), 1.0f}});
  }
  return fan;
}

bool EnterSampleLevel(benchmark::State& state, SampleProgram& program) {
  if (!program.Ok()) {
    state.SkipWithError(program.Error().c_str());
    return false;
  }
  SampleProgram::Enter("outpost", "Game");
  if (LevelLoaded == 0 || CPhysicsManager::Get().GetWorld() == nullptr) {
    state.SkipWithError("the level did not load");
    return false;
  }
  return true;
}

void BM_CastRay(benchmark::State& state) {
  SampleProgram program;
  if (!EnterSampleLevel(state, program)) return;
  const std::vector<Segment> fan = Fan();
  CPhysicsManager& physics = CPhysicsManager::Get();
  size_t i = 0;
  int64_t struck = 0;
  for (auto _ : state) {
    const Segment& s = fan[i++ & 63];
    RayHit hit;
    hit.request = 0xFF;
    struck += physics.CastRay(&s.from, &s.to, &hit, collision_layer::kSightRay, 0) ? 1 : 0;
    benchmark::DoNotOptimize(hit);
  }
  state.counters["struck_share"] = static_cast<double>(struck) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_CastRay);

void BM_IsLineBlocked(benchmark::State& state) {
  SampleProgram program;
  if (!EnterSampleLevel(state, program)) return;
  const std::vector<Segment> fan = Fan();
  CPhysicsManager& physics = CPhysicsManager::Get();
  size_t i = 0;
  for (auto _ : state) {
    const Segment& s = fan[i++ & 63];
    benchmark::DoNotOptimize(physics.IsLineBlocked(&s.from, &s.to, collision_layer::kSightRay, 0));
  }
}
BENCHMARK(BM_IsLineBlocked);

void BM_PhysicsFrameStep(benchmark::State& state) {
  SampleProgram program;
  if (!EnterSampleLevel(state, program)) return;
  CPhysicsManager& physics = CPhysicsManager::Get();
  // The chain's links and the crate keep moving: a push each 30 frames.
  int frame = 0;
  for (auto _ : state) {
    physics.Update(1.0f / 30);
    if (++frame % 30 == 0) physics.SetBodiesEnabled(CLevelRender::Get().world_object, kWakeScript);
  }
}
BENCHMARK(BM_PhysicsFrameStep)->Unit(benchmark::kMicrosecond);

}  // namespace
