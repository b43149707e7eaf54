// The HUD's frame on the sample level "outpost": its update (controller,
// roster, team records, tickers, panels, markers, cursors) and its two draw
// passes, the world pass and the overlay pass, over the level's camera.
#include <benchmark/benchmark.h>

#include "hud/hud_services.h"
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

}  // namespace
