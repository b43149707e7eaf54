// The HUD's overlay list and flood fill: 200 text entries inserted in text
// order and paged through with the list's keys, and a flood without a
// radius limit over the navigation regions of the sample level "outpost"
// from the first of its regions; the list drawn on that level.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "ai/nav/nav_region.h"
#include "ai/nav/nav_world.h"
#include "core/containers/list.h"
#include "core/math/matrix_ops.h"
#include "hud/overlay_window.h"
#include "render/renderer.h"
#include "hud/region_flood_fill.h"
#include "sample_level_entry.h"

namespace {

using bench_support::SampleProgram;

void BM_OverlayListSortAndPage(benchmark::State& state) {
  char names[200][16];
  for (int i = 0; i < 200; ++i) std::snprintf(names[i], sizeof names[i], "core_%03d", (i * 97) % 200);
  for (auto _ : state) {
    COverlayListWindow list;
    list.height = 100.0f;
    for (const char* name : names) list.AddTextEntry(name);
    list.Update(0.0f);
    for (int page = 0; page < 50; ++page) list.HandleInput(0, 0x22);
    benchmark::DoNotOptimize(list.FirstShown());
  }
}
BENCHMARK(BM_OverlayListSortAndPage)->Unit(benchmark::kMicrosecond);

// The same list of 200 drawn on the sample level (its renderer and fonts),
// a page further at each draw.
void BM_OverlayListOf200Drawn(benchmark::State& state) {
  SampleProgram program;
  if (!bench_support::EnterSampleLevel(state, program)) return;
  COverlayListWindow list;
  list.x = 320.0f;
  list.y = 240.0f;
  list.width = 400.0f;
  list.height = 300.0f;
  for (int i = 0; i < 200; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "core_%03d", (i * 97) % 200);
    list.AddTextEntry(name);
  }
  list.Update(0.0f);
  CRenderer* renderer = GetRenderer();
  for (auto _ : state) {
    // One frame each, as the game frame has it.
    renderer->BeginFrame();
    list.HandleInput(0, 0x22);
    list.Render(true, *Mat4Identity());
    benchmark::DoNotOptimize(list.rows_drawn);
    renderer->EndFrame();
    renderer->PresentFrame();
  }
  state.counters["rows drawn"] = static_cast<double>(list.rows_drawn);
}
BENCHMARK(BM_OverlayListOf200Drawn)->Unit(benchmark::kMicrosecond);

void BM_RegionFloodFillSampleLevel(benchmark::State& state) {
  SampleProgram program;
  if (!bench_support::EnterSampleLevel(state, program)) return;
  CNavWorld* world = CNavWorld::Get();
  CList<CNavRegion*> regions;
  if (world != nullptr) CNavWorld::CollectRegions(regions, world);
  CNavRegion* start = regions.Head() != nullptr ? regions.Head()->value : nullptr;
  regions.Clear();
  if (start == nullptr) {
    state.SkipWithError("no navigation region");
    return;
  }
  int expanded = 0;
  for (auto _ : state) {
    CRegionFloodFill fill;
    fill.Start(Vector3{0.0f, 0.0f, 0.0f}, 1.0e6f, start);
    expanded = fill.Run();
  }
  state.counters["regions expanded"] = static_cast<double>(expanded);
}
BENCHMARK(BM_RegionFloodFillSampleLevel)->Unit(benchmark::kMicrosecond);

}  // namespace
