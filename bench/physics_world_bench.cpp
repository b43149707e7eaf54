// The physics world of the sample level "outpost", loaded through the
// program's own path: a closest-hit ray (CastRay, every field asked) and a
// line test (IsLineBlocked) over a fan of 64 segments across the level's
// ground, bunker and yard, on the line-of-sight layer; and one frame's
// world step (Update of 1/30 s: four sub-steps, the delayed removals and the
// sync of moved bodies) with the yard's bodies; and a decal's cut of the
// level's triangles to a box.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "app/app_state.h"
#include "app/game_state.h"
#include "app/level/level_start.h"
#include "physics/collision_layers.h"
#include "physics/physics_manager.h"
#include "physics/physics_mesh_queries.h"
#include "render/level_render.h"
#include "sample_level_entry.h"
#include "sample_program.h"

namespace {

using bench_support::EnterSampleLevel;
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

// A decal's cut of the level mesh: a 2 m box (half extents 1, 0.5, 1) at
// 16 places of the ground, the bunker's roof and its walls, into a buffer of
// 256 triangles, as the decals ask.
void BM_CollectMoppTrianglesInBox(benchmark::State& state) {
  SampleProgram program;
  if (!EnterSampleLevel(state, program)) return;
  const kit::Shape* level = CPhysicsManager::Get().LevelMesh(0).shape;
  std::vector<Matrix44> boxes;
  for (int i = 0; i < 16; ++i) {
    Matrix44 m{};
    m.m[0] = m.m[5] = m.m[10] = m.m[15] = 1.0f;
    m.At(3, 0) = 8.0f + 1.5f * static_cast<float>(i);
    m.At(3, 1) = (i % 3 == 0) ? 4.5f : 0.0f;
    m.At(3, 2) = (i % 2 == 0) ? -4.75f : 2.0f;
    boxes.push_back(m);
  }
  std::vector<Vector3> vertices(kDecalTriangleCapacity);
  size_t i = 0;
  int64_t written = 0;
  for (auto _ : state) {
    int32_t material = 0;
    written += CollectMoppTrianglesInBox(vertices.data(), level, boxes[i++ & 15], Vector3{1.0f, 0.5f, 1.0f},
                                         kDecalTriangleCapacity, &material, false);
    benchmark::DoNotOptimize(vertices.data());
  }
  state.counters["triangles"] = static_cast<double>(written) / 3.0 / static_cast<double>(state.iterations());
}
BENCHMARK(BM_CollectMoppTrianglesInBox);

}  // namespace
