// The command cursor's costs on the sample level "outpost": a frame's
// update with the stick held (the walk over the ground, up to 205 ground
// rays and region queries), the hover refresh alone, and the draw of the
// ring, pointer and a five-point path.
#include <benchmark/benchmark.h>

#include "input/order_cursors.h"
#include "sample_level_entry.h"

namespace {

using bench_support::SampleProgram;

void BM_CommandCursorUpdate(benchmark::State& state) {
  SampleProgram program;
  if (!bench_support::EnterSampleLevel(state, program)) return;
  CCommandCursor& cursor = CCommandCursor::Get();
  cursor.Update(0.033f);
  const uint32_t queries = cursor.ground_queries;
  for (auto _ : state) {
    // Back at the soldier, then a held stick walks it as far as it goes.
    cursor.SetModeAtUnit(kCursorOff);
    cursor.SetModeAtUnit(kCursorActive);
    cursor.held_stick[0] = 1.0f;
    cursor.held_stick[1] = 1.0f;
    cursor.Update(0.5f);
  }
  cursor.held_stick[0] = cursor.held_stick[1] = 0.0f;
  state.counters["ground queries"] = benchmark::Counter(static_cast<double>(cursor.ground_queries - queries),
                                                        benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_CommandCursorUpdate)->Unit(benchmark::kMicrosecond);

void BM_CommandCursorUpdateHover(benchmark::State& state) {
  SampleProgram program;
  if (!bench_support::EnterSampleLevel(state, program)) return;
  CCommandCursor& cursor = CCommandCursor::Get();
  cursor.Update(0.033f);
  for (auto _ : state) cursor.UpdateHover();
}
BENCHMARK(BM_CommandCursorUpdateHover)->Unit(benchmark::kMicrosecond);

void BM_CommandCursorDraw(benchmark::State& state) {
  SampleProgram program;
  if (!bench_support::EnterSampleLevel(state, program)) return;
  CCommandCursor& cursor = CCommandCursor::Get();
  cursor.SetModeAtUnit(kCursorActive);
  cursor.Update(0.033f);
  Vector3 points[5];
  for (int i = 0; i < 5; ++i)
    points[i] = Vector3{cursor.position.x + static_cast<float>(i), cursor.position.y, cursor.position.z};
  cursor.SetPendingPath(points, 5);
  const VornCamera* camera = CursorViewCamera();
  for (auto _ : state) cursor.Draw(camera);
  state.counters["lines"] = static_cast<double>(cursor.drawn_lines);
}
BENCHMARK(BM_CommandCursorDraw)->Unit(benchmark::kMicrosecond);

}  // namespace
