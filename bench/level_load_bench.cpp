// Loading the sample level "outpost": from the package request to the end of
// the level's first game frame (the package read and mounted, the level
// initialised, one frame run). The front end is entered again between two
// loads, outside the measured time.
#include <benchmark/benchmark.h>

#include <chrono>

#include "app/game_state.h"
#include "app/level/level_start.h"
#include "sample_program.h"

namespace {

using bench_support::SampleProgram;

void BM_LevelLoadToFirstFrame(benchmark::State& state) {
  SampleProgram program;
  if (!program.Ok()) {
    state.SkipWithError(program.Error().c_str());
    return;
  }
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    SampleProgram::Enter("outpost", "Game");
    const auto end = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    if (LevelLoaded == 0 || CGameState::Get().FramesSinceEnter() != 1) {
      state.SkipWithError("the level did not load");
      break;
    }
    SampleProgram::Enter("shell.pak", "Shell");
  }
}
BENCHMARK(BM_LevelLoadToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
