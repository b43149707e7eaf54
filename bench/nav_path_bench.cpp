// Path finding on the sample level "outpost" (its navigation compiled from
// data/levels/outpost/navigation.txt, the graphs built as the level start
// builds them, the road from a copy of its "RoadData" waypoints): a straight
// path, a path out of the west room through the graph, and a road path; the
// graphs' build; the A* search alone on a large synthetic grid graph; and a
// path bent round eight zones.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "ai/ai_graph_pools.h"
#include "ai/nav/nav_world.h"
#include "content/nav_source.h"
#include "core/debug/log.h"
#include "core/text/crc_string.h"
#include "script/script_manager.h"
#include "game_bench_paths.h"

namespace {

namespace fs = std::filesystem;

std::string ReadNavigation() {
  const fs::path path = fs::path(GAME_BENCH_SOURCE_DIR) / "data" / "levels" / "outpost" /
                        "navigation.txt";
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool LoadSample(benchmark::State& state) {
  SetLogLevel(LogLevel::Warning);
  CNavWorld* world = CNavWorld::Get();
  CNavWorld::Reset(world);
  CAIGraphPools::Get().CreateForLevel(0);
  std::vector<uint8_t> cells;
  std::vector<NavOutlineSource> outlines;
  std::string error;
  if (!CompileNavSource(ReadNavigation(), "navigation.txt", &cells, &outlines, &error) ||
      world->LoadCellFileFromMemory(cells.data(), cells.size()) != CNavWorld::kLoaded) {
    state.SkipWithError(("the sample navigation did not load: " + error).c_str());
    return false;
  }
  if (CScriptManager::Get().FindPath(CrcString(0, "RoadData")) == nullptr) {
    CWaypointPath road;
    road.name_hash = CrcString(0, "RoadData");
    for (const Vector3 p : {Vector3{-18, 0, -5}, Vector3{0, 0, -5}, Vector3{16, 0, -5}, Vector3{14, 0, 8}})
      road.waypoints.push_back(CWaypoint{p, Vector3{1, 0, 0}, 0});
    road.links = {{1}, {2}, {3}, {}};
    CScriptManager::Get().AddPath(std::move(road));
  }
  CNavWorld::BuildLevelData(world);
  return true;
}

void Finish() {
  CNavWorld::Reset(CNavWorld::Get());
  CAIGraphPools::Get().Release();
}

void FindPathBetween(benchmark::State& state, Vector4 a, Vector4 b, uint32_t graph, uint32_t expected) {
  if (!LoadSample(state)) return;
  CNavPath path;
  for (auto _ : state) {
    const uint32_t result = CNavWorld::FindPath(&CNavSearchParams::Get(), &a, &path, nullptr, true, true, nullptr,
                                                nullptr, graph == 1 ? 5.0f : 0.0f, graph, true, nullptr, nullptr, &b);
    if (result != expected) state.SkipWithError("unexpected result");
    benchmark::DoNotOptimize(path.points.Count());
    CNavPath::Release(&path);
  }
  Finish();
}

void BM_FindPathStraight(benchmark::State& state) {
  FindPathBetween(state, Vector4{-15, 0, -6, 1}, Vector4{15, 0, 0, 1}, 0, 2);
}
BENCHMARK(BM_FindPathStraight);

// From the inner (east) room through the west room and its door to the yard.
void BM_FindPathThroughTheDoor(benchmark::State& state) {
  FindPathBetween(state, Vector4{4, 0, 8, 1}, Vector4{-12, 0, -6, 1}, 0, 1);
}
BENCHMARK(BM_FindPathThroughTheDoor);

void BM_FindPathByRoad(benchmark::State& state) {
  FindPathBetween(state, Vector4{-17, 0, -6, 1}, Vector4{14, 0, 9, 1}, 1, 1);
}
BENCHMARK(BM_FindPathByRoad);

void BM_BuildLevelData(benchmark::State& state) {
  if (!LoadSample(state)) return;
  for (auto _ : state) CNavWorld::BuildLevelData(CNavWorld::Get());
  Finish();
}
BENCHMARK(BM_BuildLevelData);

// A* over an n x n grid of nodes joined to their four neighbours, corner to
// corner.
void BM_SearchLargeGrid(benchmark::State& state) {
  SetLogLevel(LogLevel::Warning);
  CAIGraphPools::Get().CreateForLevel(0);
  const int n = static_cast<int>(state.range(0));
  CNavGraph graph;
  std::vector<uint16_t> ids;
  for (int z = 0; z < n; ++z)
    for (int x = 0; x < n; ++x) {
      const Vector4 p{static_cast<float>(x), 0.0f, static_cast<float>(z), 1.0f};
      ids.push_back(CNavGraph::NewPointNode(&p, nullptr, &graph.points));
      graph.nodes.PushBack(ids.back());
      if (x > 0) CNavGraph::CreateEdgePair(ids.back(), ids[ids.size() - 2]);
      if (z > 0) CNavGraph::CreateEdgePair(ids.back(), ids[ids.size() - 1 - n]);
    }
  NavSearchContext context;
  CList<uint16_t> out;
  for (auto _ : state) {
    if (!CNavGraph::Search(context, &graph, ids.front(), ids.back(), out, nullptr, nullptr))
      state.SkipWithError("no route");
    benchmark::DoNotOptimize(out.Count());
  }
  state.counters["nodes"] = static_cast<double>(n * n);
  CNavGraph::Destroy(&graph);
  CAIGraphPools::Get().Release();
}
BENCHMARK(BM_SearchLargeGrid)->Arg(40)->Arg(80);

void BM_AvoidEightZones(benchmark::State& state) {
  if (!LoadSample(state)) return;
  CList<CNavAvoidZone> zones;
  for (int i = 0; i < 8; ++i) {
    CNavAvoidZone zone;
    zone.position = Vector3{-14.0f + 4.0f * static_cast<float>(i), 0.0f, i % 2 == 0 ? -6.0f : -4.0f};
    zone.radius = 1.0f;
    zones.PushBack(zone);
  }
  Vector4 a{-17, 0, -5, 1}, b{17, 0, -5, 1};
  CNavPath path;
  for (auto _ : state) {
    CNavWorld::FindPath(&CNavSearchParams::Get(), &a, &path, nullptr, true, true, nullptr, nullptr, 0.0f, 0, true,
                        nullptr, nullptr, &b);
    for (CNavAvoidZone& zone : zones) zone.flags = 0;
    CNavWorld::AvoidZones(&CNavSearchParams::Get(), &path, zones);
    benchmark::DoNotOptimize(path.points.Count());
    CNavPath::Release(&path);
  }
  Finish();
}
BENCHMARK(BM_AvoidEightZones);

}  // namespace
