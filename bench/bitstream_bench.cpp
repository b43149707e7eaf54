// Packing speed of the memory bit stream: aligned words, odd-width fields that
// cross words, and flags.
#include <benchmark/benchmark.h>

#include "core/serial/bit_buffer.h"

namespace {

constexpr size_t kBytes = 65536;

void BM_WriteAlignedWords(benchmark::State& state) {
  CBitBuffer buffer(kBytes);
  for (auto _ : state) {
    buffer.SetPosition(0);
    for (uint32_t i = 0; i < kBytes / 4; ++i) buffer.WriteBits(i, 32);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBytes);
}
BENCHMARK(BM_WriteAlignedWords);

void BM_WriteReadOddFields(benchmark::State& state) {
  CBitBuffer buffer(kBytes);
  const uint32_t fields = kBytes * 8 / 13;
  for (auto _ : state) {
    buffer.SetPosition(0);
    for (uint32_t i = 0; i < fields; ++i) buffer.WriteBits(i, 13);
    buffer.SetPosition(0);
    uint32_t sum = 0;
    for (uint32_t i = 0; i < fields; ++i) sum += buffer.ReadBits(13);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * fields * 2);
}
BENCHMARK(BM_WriteReadOddFields);

void BM_Flags(benchmark::State& state) {
  CBitBuffer buffer(kBytes);
  for (auto _ : state) {
    buffer.SetPosition(0);
    for (uint32_t i = 0; i < kBytes * 8; ++i) buffer.WriteBool((i & 3) == 1);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kBytes * 8);
}
BENCHMARK(BM_Flags);

}  // namespace
