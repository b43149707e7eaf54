// The HUD's frame on the sample level "outpost": its update (controller,
// roster, team records, tickers, panels, markers, cursors) and its two draw
// passes, the world pass and the overlay pass, over the level's camera.
#include <benchmark/benchmark.h>

#include "ai/core_registry.h"
#include "hud/contact_tracker.h"
#include "hud/hud_services.h"
#include "hud/unit_status_panel.h"
#include "world/core.h"
#include "input/order_cursors.h"
#include "sample_level_entry.h"

namespace {

using bench_support::SampleProgram;

void BM_HUDUpdate(benchmark::State& state) {
  SampleProgram program;
  if (!bench_support::EnterSampleLevel(state, program)) return;
  for (auto _ : state) HUDUpdate(0.033f);
}
BENCHMARK(BM_HUDUpdate)->Unit(benchmark::kMicrosecond);

void BM_HUDDrawWorldPass(benchmark::State& state) {
  SampleProgram program;
  if (!bench_support::EnterSampleLevel(state, program)) return;
  HUDUpdate(0.033f);
  const VornCamera* camera = CursorViewCamera();
  for (auto _ : state) HUDDrawWorldPass(camera);
}
BENCHMARK(BM_HUDDrawWorldPass)->Unit(benchmark::kMicrosecond);

void BM_HUDDrawOverlayPass(benchmark::State& state) {
  SampleProgram program;
  if (!bench_support::EnterSampleLevel(state, program)) return;
  HUDUpdate(0.033f);
  const VornCamera* camera = CursorViewCamera();
  for (auto _ : state) HUDDrawOverlayPass(camera);
}
BENCHMARK(BM_HUDDrawOverlayPass)->Unit(benchmark::kMicrosecond);

// The overlay pass with the panels full: 28 status entries (the level's own
// entries, the rest repeating them), 64 contact labels (records over the
// level's spawned units, repeating them) and the D-pad of Alpha's five.
void BM_HUDDrawOverlayPassWithFullPanels(benchmark::State& state) {
  SampleProgram program;
  if (!bench_support::EnterSampleLevel(state, program)) return;
  HUDUpdate(0.033f);
  CUnitStatusPanel& panel = CUnitStatusPanel::Get();
  const int32_t own = panel.count;
  for (int32_t i = 0; own > 0 && panel.count < CUnitStatusPanel::kCapacity; ++i) {
    const CUnitStatusPanel::Entry& from = panel.entries[i % own];
    CUnitStatusPanel::Entry* entry = panel.AllocEntry();
    entry->kind = from.kind;
    entry->unit = from.unit;
    entry->team = from.team;
  }
  CContactTracker& tracker = CContactTracker::Get();
  const int32_t cores = CCoreRegistry::Count();
  const uint32_t labels = static_cast<uint32_t>(CContactTracker::kPoolSize);
  for (int32_t i = 0; cores > 0 && i < 4 * CContactTracker::kPoolSize && tracker.contacts < labels; ++i) {
    CCore* core = CCoreRegistry::At(i % cores);
    if (core != nullptr) tracker.AddRecord(core);
  }
  if (panel.count < CUnitStatusPanel::kCapacity || tracker.contacts < labels) {
    state.SkipWithError("the level gave too few units to fill the panels");
    return;
  }
  // No HUD update after the filling: the tracker would let the repeated
  // records go again.
  const VornCamera* camera = CursorViewCamera();
  for (auto _ : state) HUDDrawOverlayPass(camera);
  state.counters["status_entries"] = static_cast<double>(panel.count);
  state.counters["labels"] = static_cast<double>(tracker.contacts);
}
BENCHMARK(BM_HUDDrawOverlayPassWithFullPanels)->Unit(benchmark::kMicrosecond);

}  // namespace
