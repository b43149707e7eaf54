// The program itself, as `game --unpaced --video null --launch-command outpost`
// runs it headless on the build's sample data, with a pad in the start
// command's port so that the level plays: its peak resident memory over
// the whole run (start-up, front end, the level's intro movie and N level
// frames) as the host reports it for the child process, and the wall time of
// the run.
#include <benchmark/benchmark.h>

#include <string>

#include "program_run.h"
#include "smallest_run.h"

namespace {

void BM_ProgramRunPeakMemory(benchmark::State& state) {
  if (!bench_support::ProgramBuilt()) {
    state.SkipWithError("build the game and its sample data first");
    return;
  }
  const std::string pad = (bench_support::ProgramDataRoot() / "pad.txt").string();
  double peak_mb = 0;
  for (auto _ : state) {
    const bench_support::ProgramRun run = bench_support::RunProgram(
        bench_support::SizeOrSmallest(static_cast<uint32_t>(state.range(0)), 300), "outpost", {"--audio", "record", "--input-script", pad});
    if (!run.ok) {
      state.SkipWithError("the program's run failed");
      return;
    }
    state.SetIterationTime(run.seconds);
    peak_mb = run.peak_rss_mb;
  }
  state.counters["peak_RSS_MB"] = peak_mb;
}
BENCHMARK(BM_ProgramRunPeakMemory)->Arg(300)->Arg(10000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
