#pragma once
// The suite's check that every benchmark runs to its end (scripts/bench_once,
// the ctest entry "game_bench_runs_once") sets GAME_BENCH_SMALLEST: the
// benchmarks of whole program runs and of long level runs then take their
// smallest size, so that each still goes through all its steps once.
#include <cstdint>
#include <cstdlib>

namespace bench_support {

inline bool SmallestRun() {
  const char* value = std::getenv("GAME_BENCH_SMALLEST");
  return value != nullptr && *value != '\0' && *value != '0';
}

// `size`, or `smallest` when it is less and this is the smallest run.
inline uint32_t SizeOrSmallest(uint32_t size, uint32_t smallest) {
  return SmallestRun() && smallest < size ? smallest : size;
}

}  // namespace bench_support
