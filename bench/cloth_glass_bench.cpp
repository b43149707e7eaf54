// The cloth and the glass: one frame step of sixteen flags of the first kind
// in the gusting wind (forces, integration, normals), and one window pane of
// 1.2 x 1.0 cut into shards no longer than 0.4.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "core/debug/log.h"
#include "core/time/random.h"
#include "world/cloth_flag.h"
#include "world/cloth_flag_manager.h"
#include "world/glass_shatter.h"

namespace {

void BM_SixteenFlagsClothStep(benchmark::State& state) {
  SetLogLevel(LogLevel::Off);
  CFlagManager& manager = CFlagManager::Get();
  manager.ReleaseLevel();
  manager.InitLevel();
  for (uint32_t i = 0; i < 16; ++i) {
    FlagRecord record;
    record.direction = Vector3{1.0f, 0.0f, 0.0f};
    record.origin = Vector3{static_cast<float>(i) * 3.0f, 4.0f, 0.0f};
    record.name_hash = 0x100u + i;
    record.kind = 0;
    manager.CreateFlag(record);
  }
  for (auto _ : state) {
    manager.Update(1.0f / 30.0f);
    benchmark::DoNotOptimize(manager.Flags().front()->Particles().back().drawn);
  }
  state.SetItemsProcessed(state.iterations() * 16);
  manager.ReleaseLevel();
}
BENCHMARK(BM_SixteenFlagsClothStep);

void BM_PaneCutIntoShards(benchmark::State& state) {
  CRandom random(149);
  std::vector<ShardVertex> vertices;
  int64_t shards = 0;
  for (auto _ : state) {
    vertices.clear();
    // The pane's two triangles.
    CutShardTriangle(Vector3{-0.6f, -0.5f, 0}, Vector3{0.6f, -0.5f, 0}, Vector3{0.6f, 0.5f, 0}, random, &vertices,
                     CGlassShatter::kMaxVertices);
    CutShardTriangle(Vector3{-0.6f, -0.5f, 0}, Vector3{0.6f, 0.5f, 0}, Vector3{-0.6f, 0.5f, 0}, random, &vertices,
                     CGlassShatter::kMaxVertices);
    shards += static_cast<int64_t>(vertices.size() / 3);
    benchmark::DoNotOptimize(vertices.data());
  }
  state.SetItemsProcessed(shards);
}
BENCHMARK(BM_PaneCutIntoShards);

}  // namespace
