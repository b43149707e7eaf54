// The cost of one frame of the program's own run, `game --unpaced --video
// null --launch-command outpost`, headless on the build's sample data: the
// difference between a run of 1,000 frames and a longer one, divided by the
// frames between them, so start-up, the front end and the level load cancel
// out. Argument 0 is the command as it stands: no pad is connected, so the
// level pauses under the "controller lost" page and each frame draws the level
// and the page. Argument 1 puts a pad in the start command's port: the level
// plays. Beside it, in the same process, the reference the frame is measured
// against: a vectorised clear of the 640x480 display (best of each
// iteration's repeats).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "program_run.h"
#include "smallest_run.h"
#include "vector_clear.h"

namespace {

double ClearSeconds() {
  bench_support::VectorClear clear;
  double best = 1e9;
  for (int round = 0; round < 20; ++round) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 100; ++i) {
      benchmark::DoNotOptimize(clear.Clear());
      benchmark::ClobberMemory();
    }
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / 100);
  }
  return best;
}

void BM_ProgramRunFrame(benchmark::State& state) {
  if (!bench_support::ProgramBuilt()) {
    state.SkipWithError("build the game and its sample data first");
    return;
  }
  const bool pad = state.range(0) != 0;
  std::vector<std::string> extra;
  if (pad) extra = {"--input-script", (bench_support::ProgramDataRoot() / "pad.txt").string()};
  const uint32_t kShort = bench_support::SizeOrSmallest(1000, 100);
  const uint32_t between = bench_support::SizeOrSmallest(pad ? 5000 : 30000, 50);
  double best_frame = 1e9, best_clear = 1e9, peak_mb = 0;
  for (auto _ : state) {
    const bench_support::ProgramRun short_run = bench_support::RunProgram(kShort, "outpost", extra);
    const bench_support::ProgramRun long_run = bench_support::RunProgram(kShort + between, "outpost", extra);
    if (!short_run.ok || !long_run.ok) {
      state.SkipWithError("the program's run failed");
      return;
    }
    const double frame = (long_run.seconds - short_run.seconds) / between;
    state.SetIterationTime(frame);
    best_frame = std::min(best_frame, frame);
    best_clear = std::min(best_clear, ClearSeconds());
    peak_mb = std::max(peak_mb, long_run.peak_rss_mb);
  }
  state.counters["us_per_frame"] = best_frame * 1e6;
  state.counters["us_per_clear"] = best_clear * 1e6;
  state.counters["frame_over_clear"] = best_frame / best_clear;
  state.counters["times_real_time"] = 0.033 / best_frame;
  state.counters["peak_RSS_MB"] = peak_mb;
}
BENCHMARK(BM_ProgramRunFrame)->Arg(0)->Arg(1)->Iterations(3)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
