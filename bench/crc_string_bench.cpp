#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/text/crc_string.h"

namespace {

void BM_CrcString(benchmark::State& state) {
  const std::string text(static_cast<size_t>(state.range(0)), 'N');
  for (auto _ : state) benchmark::DoNotOptimize(CrcString(0, text.c_str()));
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_CrcString)->Arg(16)->Arg(64)->Arg(4096);

void BM_CrcBuffer(benchmark::State& state) {
  const std::vector<unsigned char> bytes(static_cast<size_t>(state.range(0)), 0xA5);
  for (auto _ : state) benchmark::DoNotOptimize(CrcBuffer(0, bytes.size(), bytes.data()));
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_CrcBuffer)->Arg(16)->Arg(4096)->Arg(1 << 20);

}  // namespace
