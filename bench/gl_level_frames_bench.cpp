// Frames of the synthetic level "glsynth" drawn by the OpenGL backend
// offscreen (EGL's surfaceless platform) through the program's own path: the
// level started through the real package request, its view fixed over the
// rows of boxes, then one main-loop frame (the level's update and its full
// level draw, presented) per iteration; the counter gives frames per second
// of wall time (llvmpipe draws on threads of its own). Without an EGL device
// the benchmark reports an error and measures nothing.
#include <benchmark/benchmark.h>

#include "app/app_state.h"
#include "app/level/level_start.h"
#include "core/debug/console.h"
#include "gl_bench_device.h"
#include "sample_program.h"

namespace {

void BM_GlSyntheticLevelFrames(benchmark::State& state) {
  std::unique_ptr<platform::GlGraphicsDevice> device = MakeBenchGlDevice(state);
  if (!device) return;
  bench_support::SampleProgram program(device.get());
  if (!program.Ok()) {
    state.SkipWithError(program.Error().c_str());
    return;
  }
  bench_support::SampleProgram::Enter("glsynth", "Game");
  if (LevelLoaded == 0) {
    state.SkipWithError("the level did not load");
    return;
  }
  ExecuteConsoleCommand("Camera.Fixed 0 5 -13 90 -18");
  for (int i = 0; i < 30; ++i) CAppStateManager::Get().Step();
  for (auto _ : state) CAppStateManager::Get().Step();
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GlSyntheticLevelFrames)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
