// The navigation's most frequent queries on the sample level "outpost": which
// region holds a point (through the grid, and by the full scan the grid
// saves), the nearest wall with its class, a segment walk, a character's
// wall contact in a corner. The level's "level.cell" is compiled from data/levels/outpost/navigation.txt as the
// data tool does; the points lie on a fixed lattice over the level.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ai/nav/nav_world.h"
#include "content/nav_source.h"
#include "core/debug/log.h"
#include "game_bench_paths.h"

namespace {

namespace fs = std::filesystem;

// Loads the sample navigation (with or without the grid); false with the
// benchmark's error set when it cannot.
bool LoadSample(benchmark::State& state, bool grid) {
  const fs::path source =
      fs::path(GAME_BENCH_SOURCE_DIR) / "data" / "levels" / "outpost" / "navigation.txt";
  std::ifstream in(source, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<uint8_t> cells;
  std::vector<NavOutlineSource> outlines;
  std::string error;
  SetLogLevel(LogLevel::Warning);
  CNavWorld* world = CNavWorld::Get();
  CNavWorld::Reset(world);
  if (!CompileNavSource(text, source.string(), &cells, &outlines, &error) ||
      world->LoadCellFileFromMemory(cells.data(), cells.size()) != CNavWorld::kLoaded) {
    state.SkipWithError(("the sample navigation did not load: " + error).c_str());
    return false;
  }
  if (grid) CNavWorld::BuildLevelData(world);
  return true;
}

// 16 x 16 points over x -22..30 and z -22..22 (a few fall outside every
// region), at floor height.
std::vector<Vector4> Lattice() {
  std::vector<Vector4> points;
  for (int i = 0; i < 16; ++i)
    for (int j = 0; j < 16; ++j)
      points.push_back(Vector4{-22.0f + 52.0f * static_cast<float>(i) / 15.0f, 0.0f,
                               -22.0f + 44.0f * static_cast<float>(j) / 15.0f, 1.0f});
  return points;
}

void RegionAtPoint(benchmark::State& state, bool grid) {
  if (!LoadSample(state, grid)) return;
  const std::vector<Vector4> points = Lattice();
  CNavWorld* world = CNavWorld::Get();
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(CNavWorld::FindRegionAtPoint(world, &points[i], nullptr, 2.0f));
    i = (i + 1) % points.size();
  }
  CNavWorld::Reset(world);
}

void BM_NavFindRegionAtPoint(benchmark::State& state) { RegionAtPoint(state, true); }
BENCHMARK(BM_NavFindRegionAtPoint);

// The same look-ups before the grid is filled: every region is tried.
void BM_NavFindRegionAtPointFullScan(benchmark::State& state) { RegionAtPoint(state, false); }
BENCHMARK(BM_NavFindRegionAtPointFullScan);

void BM_NavFindNearestPoint(benchmark::State& state) {
  if (!LoadSample(state, true)) return;
  const std::vector<Vector4> points = Lattice();
  CNavWorld* world = CNavWorld::Get();
  size_t i = 0;
  for (auto _ : state) {
    float distance = 0.0f;
    CNavCell* cell = nullptr;
    CNavCell* class_cell = nullptr;
    int code = 0;
    benchmark::DoNotOptimize(CNavWorld::FindNearestPoint(world, nullptr, &points[i], nullptr, nullptr,
                                                         &class_cell, &distance, &cell, &code, nullptr,
                                                         nullptr));
    benchmark::DoNotOptimize(cell);
    i = (i + 1) % points.size();
  }
  CNavWorld::Reset(world);
}
BENCHMARK(BM_NavFindNearestPoint);

void BM_NavTestSegment(benchmark::State& state) {
  if (!LoadSample(state, true)) return;
  const std::vector<Vector4> points = Lattice();
  CNavWorld* world = CNavWorld::Get();
  // Each point walks to the point 37 places on (a spread of directions and
  // lengths across the yard, through doors and windows and into walls).
  std::vector<CNavRegion*> regions;
  for (const Vector4& p : points) regions.push_back(CNavWorld::FindRegionAtPoint(world, &p, nullptr, 2.0f));
  size_t i = 0;
  for (auto _ : state) {
    CNavCell* hit = nullptr;
    const Vector4& a = points[i];
    const Vector4& b = points[(i + 37) % points.size()];
    benchmark::DoNotOptimize(world->TestSegment(&a, &b, &hit, false, nullptr, nullptr, nullptr, false,
                                                nullptr, nullptr, regions[i]));
    i = (i + 1) % points.size();
  }
  CNavWorld::Reset(world);
}
BENCHMARK(BM_NavTestSegment);

// A character of radius 0.5 pressed into the south-west corner of the
// outpost's south yard (the sandbags and the west wall meet there), with
// the regions it stands in and next to, as the mover asks each step: both
// walls push, the second clear of the first.
void BM_NavResolveWallContactInACorner(benchmark::State& state) {
  if (!LoadSample(state, true)) return;
  CNavWorld* world = CNavWorld::Get();
  constexpr float kRadius = 0.5f;
  const Vector4 at{-19.7f, 0.0f, -7.8f, 1.0f};
  CNavRegion* region = CNavWorld::FindRegionAtPoint(world, &at, nullptr, 2.0f);
  if (region == nullptr) {
    state.SkipWithError("no region holds the corner");
    return;
  }
  CList<CNavRegion*> regions;
  CNavWorld::CollectContactRegions(region, &at, kRadius, regions);
  CList<Vector3> used;
  for (auto _ : state) {
    used.Clear();
    Vector4 out{at};
    benchmark::DoNotOptimize(world->ResolveWallContact(nullptr, &at, kRadius, &out, regions, used));
    benchmark::DoNotOptimize(out);
  }
  CNavWorld::Reset(world);
}
BENCHMARK(BM_NavResolveWallContactInACorner);

}  // namespace
