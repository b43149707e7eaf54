// The combined state checksum on the sample level "outpost", loaded through
// the program's own path: the five providers asked in their order (random
// streams, the soldiers' physics, the scripts, the projectiles and the AI,
// which walks the soldiers' physics again), as the recording check does
// once per second of game time.
#include <benchmark/benchmark.h>

#include "sample_level_entry.h"
#include "sample_program.h"
#include "ui/state_sync_checksums.h"

namespace {

using bench_support::EnterSampleLevel;
using bench_support::SampleProgram;

void BM_CombinedStateChecksumOnTheOutpost(benchmark::State& state) {
  SampleProgram program;
  if (!EnterSampleLevel(state, program)) return;
  uint32_t combined = 0;
  for (auto _ : state) {
    combined ^= ComputeCombinedStateChecksum();
    benchmark::DoNotOptimize(combined);
  }
  state.counters["physics_nonzero"] = GetSoldierPhysicsChecksum() != 0 ? 1.0 : 0.0;
}
BENCHMARK(BM_CombinedStateChecksumOnTheOutpost);

}  // namespace
