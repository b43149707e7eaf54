// The voice-over tables: reading the sample level's "VOAI.csv", and the
// manager's frame step over a table of 64 events whose accumulators decay.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>

#include "audio/vo_manager.h"
#include "core/debug/log.h"
#include "game_bench_paths.h"

namespace {

std::string SampleTable() {
  // Binary mode keeps the line ends as they stand in the file, so the byte count reported by the
  // load benchmark is the file's own. A file that cannot be opened gives an empty string.
  std::ifstream in(GAME_BENCH_SOURCE_DIR "/data/levels/outpost/loading/VOAI.csv", std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void BM_VOTableLoadSample(benchmark::State& state) {
  SetLogLevel(LogLevel::Off);
  const std::string text = SampleTable();
  CVOManager& manager = CVOManager::Get();
  for (auto _ : state) {
    benchmark::DoNotOptimize(manager.LoadFromText(text, "VOAI.csv"));
    // The reset sits inside the timed loop, so every load starts from an emptied manager, and the
    // measured time covers filling and clearing together.
    manager.Reset();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_VOTableLoadSample);

void BM_VOManagerUpdate64Events(benchmark::State& state) {
  SetLogLevel(LogLevel::Off);
  std::string text = "Events\n";
  // Builds 64 rows that differ only in name, from "Event0,1000,1,5,0,0,0,S:1;T:2" to
  // "Event63,...".
  for (int i = 0; i < 64; ++i) text += "Event" + std::to_string(i) + ",1000,1,5,0,0,0,S:1;T:2\n";
  text += "\nLines\n\nRelations\n";
  CVOManager& manager = CVOManager::Get();
  manager.Reset();
  manager.LoadFromText(text, "VOAI.csv");
  // Set by hand after the load and only once, so the steps of the loop carry on from whatever
  // value the step before left.
  for (CVOEvent& event : manager.Events()) event.accumulator = 500.0f;
  for (auto _ : state) {
    manager.Update(1.0f / 30.0f);
    benchmark::DoNotOptimize(manager.Events().Head()->value.accumulator);
  }
  // The manager is shared by the whole process, so the events are taken out again for whatever
  // runs next.
  manager.Reset();
}
BENCHMARK(BM_VOManagerUpdate64Events);

}  // namespace
