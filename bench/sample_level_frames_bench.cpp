// The sample level "outpost" entered directly and run unpaced, playing (no
// menu page over it: the soldiers, AI and physics move): cost per frame and
// frames per second over the first 1,000 and the first 100,000 frames of a
// freshly loaded level, and the process's peak resident memory from start-up
// on, the sample data root built beforehand (that build runs in this process,
// and the peak includes what it used: BM_ProgramRunPeakMemory gives the
// program's own figure). BM_ProgramRunFrame measures the program's own run
// of `game --unpaced --launch-command outpost`. Beside it the reference a
// frame is measured against: a vectorised clear (16-byte stores) of the
// 640x480 display, alternating between two buffers as presentation does;
// and the headless device's own clear and present.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "app/app_state.h"
#include "app/game_state.h"
#include "app/level/level_start.h"
#include "core/text/crc_string.h"
#include "platform/graphics/headless_graphics_device.h"
#include "platform/vm/resident_memory.h"
#include "sample_program.h"
#include "smallest_run.h"
#include "vector_clear.h"

namespace {

using bench_support::SampleProgram;

constexpr size_t kPixels = bench_support::VectorClear::kPixels;

void BM_SampleLevelFrames(benchmark::State& state) {
  const uint32_t frames = bench_support::SizeOrSmallest(static_cast<uint32_t>(state.range(0)), 1000);
  // The sample data root is the data tool's work, not the program's: it is
  // built (once per process) before the peak starts, and the runtime heap
  // it grew is handed back to the host.
  if (!bench_support::SampleDrives::Get().Ok()) {
    state.SkipWithError(bench_support::SampleDrives::Get().Error().c_str());
    return;
  }
  malloc_trim(0);
  platform::vm::ResetPeakResident();
  SampleProgram program;
  if (!program.Ok()) {
    state.SkipWithError(program.Error().c_str());
    return;
  }
  SampleProgram::Enter("outpost", "Game");
  if (LevelLoaded == 0 || CGameState::Get().FramesSinceEnter() != 1) {
    state.SkipWithError("the level did not load");
    return;
  }
  CAppStateManager& manager = CAppStateManager::Get();
  double seconds = 0;
  uint64_t played = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    for (uint32_t i = 0; i < frames; ++i) manager.Step();
    const auto end = std::chrono::steady_clock::now();
    const double elapsed = std::chrono::duration<double>(end - start).count();
    state.SetIterationTime(elapsed);
    seconds += elapsed;
    played += frames;
    if (manager.Current() == nullptr || manager.Current()->NameHash() != CrcStringConst("Game") ||
        CGameState::Get().FramesSinceEnter() != 1 + played) {
      state.SkipWithError("the level stopped playing");
      return;
    }
  }
  state.counters["us_per_frame"] = seconds * 1e6 / static_cast<double>(played);
  state.counters["frames_per_s"] = static_cast<double>(played) / seconds;
  state.counters["times_real_time"] = static_cast<double>(played) * 0.033 / seconds;
  state.counters["peak_RSS_MB"] = static_cast<double>(platform::vm::PeakResidentBytes()) / (1 << 20);
  // Of the memory resident at the end, what the process wrote itself (the
  // rest is the program's and libraries' files).
  state.counters["anon_RSS_MB"] = static_cast<double>(platform::vm::ResidentAnonymousBytes()) / (1 << 20);
}
BENCHMARK(BM_SampleLevelFrames)
    ->Arg(1000)
    ->Arg(100000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Reference: 16-byte stores of one colour over a 640x480 buffer, two buffers
// taken in turn.
void BM_VectorClearReference(benchmark::State& state) {
  bench_support::VectorClear clear;
  for (auto _ : state) {
    benchmark::DoNotOptimize(clear.Clear());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kPixels * 4);
}
BENCHMARK(BM_VectorClearReference)->Unit(benchmark::kMicrosecond);

// The headless device's clear and present of one frame.
void BM_HeadlessClearAndPresent(benchmark::State& state) {
  platform::HeadlessGraphicsDevice device;
  for (auto _ : state) {
    device.ClearColor(0xFF000000u);
    device.Present();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kPixels * 4);
}
BENCHMARK(BM_HeadlessClearAndPresent)->Unit(benchmark::kMicrosecond);

}  // namespace
