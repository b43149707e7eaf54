// The combat rules' most frequent questions on the sample level "outpost":
// the short-range sighting test between unit positions (with its position
// caches warm, and with them off), and the cover level of a point against a
// threat point (cold: every answer computed; warm: repeated questions that
// the cover cache answers). The navigation is compiled from
// data/levels/outpost/navigation.txt and the tuning read from the level's
// "rules.ini", as the level start does; the cover segments are built from
// them.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ai/nav/nav_world.h"
#include "content/nav_source.h"
#include "core/debug/log.h"
#include "core/files/package_chain.h"
#include "core/text/crc_string.h"
#include "rules/cover_evaluation.h"
#include "rules/cover_query_cache.h"
#include "rules/line_of_sight.h"
#include "rules/side_relations.h"
#include "game_bench_paths.h"

namespace {

namespace fs = std::filesystem;

std::string ReadSample(const char* relative) {
  const fs::path path =
      fs::path(GAME_BENCH_SOURCE_DIR) / "data" / "levels" / "outpost" / relative;
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The sample level's navigation, tuning and cover; false with the
// benchmark's error set when it cannot be had.
bool LoadSample(benchmark::State& state) {
  SetLogLevel(LogLevel::Warning);
  CNavWorld* world = CNavWorld::Get();
  CNavWorld::Reset(world);
  std::vector<uint8_t> cells;
  std::vector<NavOutlineSource> outlines;
  std::string error;
  if (!CompileNavSource(ReadSample("navigation.txt"), "navigation.txt", &cells, &outlines, &error) ||
      world->LoadCellFileFromMemory(cells.data(), cells.size()) != CNavWorld::kLoaded) {
    state.SkipWithError(("the sample navigation did not load: " + error).c_str());
    return false;
  }
  CNavWorld::BuildLevelData(world);
  std::string rules_text = ReadSample("loading/rules.ini");
  PackageEntry entry{CrcString(0, "rules.ini"), static_cast<uint32_t>(rules_text.size()),
                     reinterpret_cast<uint8_t*>(rules_text.data())};
  PackageDirectory directory{1, &entry};
  MountPackage(&directory);
  const bool loaded = CSideRelations::Get().LoadRules();
  UnmountPackage(&directory);
  if (!loaded || CSideRelations::Get().cover_segments.IsEmpty()) {
    state.SkipWithError("the sample tuning did not load or built no cover");
    return false;
  }
  CCoverQueryCache::Get().Clear();
  ResetPointRegionCaches();
  return true;
}

void Unload() {
  CSideRelations::Get().DeleteOwned();
  CCoverQueryCache::Get().Clear();
  ResetPointRegionCaches();
  GetPointRegionCaches().enabled = true;
  CCoverQueryCache::Get().exposures_enabled = true;
  CCoverQueryCache::Get().segment_lists_enabled = true;
  CNavWorld::Reset(CNavWorld::Get());
}

// 24 unit positions spread over the yards, the rooms and the field.
std::vector<Vector4> Positions() {
  std::vector<Vector4> points;
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 4; ++j)
      points.push_back(Vector4{-18.0f + 7.0f * static_cast<float>(i), 0.0f,
                               -18.0f + 11.0f * static_cast<float>(j) + 0.5f * static_cast<float>(i), 1.0f});
  return points;
}

void LineOfSight(benchmark::State& state, bool caches) {
  if (!LoadSample(state)) return;
  GetPointRegionCaches().enabled = caches;
  const std::vector<Vector4> points = Positions();
  const CSideRelations& rules = CSideRelations::Get();
  // Every ordered pair of positions, the same pairs every round (units that
  // stand still); the first round warms the caches.
  for (size_t a = 0; a < points.size(); ++a)
    for (size_t b = 0; b < points.size(); ++b) CheckLineOfSight(&points[a], rules, &points[b]);
  size_t a = 0, b = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(CheckLineOfSight(&points[a], rules, &points[b]));
    if (++b == points.size()) {
      b = 0;
      a = (a + 1) % points.size();
    }
  }
  Unload();
}

void BM_CheckLineOfSightWarmCaches(benchmark::State& state) { LineOfSight(state, true); }
BENCHMARK(BM_CheckLineOfSightWarmCaches);
void BM_CheckLineOfSightWithoutCaches(benchmark::State& state) { LineOfSight(state, false); }
BENCHMARK(BM_CheckLineOfSightWithoutCaches);

// Points along the walls of the building, the sandbags and the yards, each
// against a threat point across from it: 32 questions, fewer than the
// cache's 100 records.
struct Question {
  Vector4 point;
  Vector4 threat;
};
std::vector<Question> Questions() {
  std::vector<Question> questions;
  for (int i = 0; i < 8; ++i) {
    const float x = -15.0f + 4.0f * static_cast<float>(i);
    questions.push_back({{x, 0, 3.4f, 1}, {x + 1.0f, 0, 10, 1}});    // the building's south face
    questions.push_back({{x, 0, -7.4f, 1}, {x - 1.0f, 0, -18, 1}});  // the sandbags
    questions.push_back({{x, 0, -7.4f, 1}, {x, 5.0f, -18, 1}});      // ... seen from above
    questions.push_back({{x, 0, -2.0f, 1}, {x + 3.0f, 0, -15, 1}});  // open yard
  }
  return questions;
}

void PointExposure(benchmark::State& state, bool cache) {
  if (!LoadSample(state)) return;
  CCoverQueryCache::Get().exposures_enabled = cache;
  CCoverQueryCache::Get().segment_lists_enabled = cache;
  const std::vector<Question> questions = Questions();
  const CSideRelations& rules = CSideRelations::Get();
  size_t i = 0;
  for (auto _ : state) {
    const Question& q = questions[i];
    benchmark::DoNotOptimize(
        EvaluatePointExposure(&q.point, rules, &q.threat, nullptr, nullptr, false, false));
    i = (i + 1) % questions.size();
  }
  Unload();
}

void BM_EvaluatePointExposureCold(benchmark::State& state) { PointExposure(state, false); }
BENCHMARK(BM_EvaluatePointExposureCold);
void BM_EvaluatePointExposureWarm(benchmark::State& state) { PointExposure(state, true); }
BENCHMARK(BM_EvaluatePointExposureWarm);

}  // namespace
