// Packing speed of the memory bit stream: aligned words, odd-width fields that
// cross words, and flags, beside plain stores of the same words into memory
// (the reference the aligned case is measured against).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/serial/bit_buffer.h"

namespace {

constexpr size_t kBytes = 65536;
constexpr uint32_t kOddWidth = 13;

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

// Reference: the same words stored big-endian into plain memory.
void BM_PlainStoresReference(benchmark::State& state) {
  std::vector<uint8_t> storage(kBytes);
  for (auto _ : state) {
    uint8_t* out = storage.data();
    benchmark::DoNotOptimize(out);
    for (uint32_t i = 0; i < kBytes / 4; ++i) {
      const uint32_t word = __builtin_bswap32(i);
      std::memcpy(out + 4 * i, &word, 4);
    }
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBytes);
}
BENCHMARK(BM_PlainStoresReference);

void BM_ReadAlignedWords(benchmark::State& state) {
  CBitBuffer buffer(kBytes);
  for (auto _ : state) {
    buffer.SetPosition(0);
    uint32_t sum = 0;
    for (uint32_t i = 0; i < kBytes / 4; ++i) sum += buffer.ReadBits(32);
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBytes);
}
BENCHMARK(BM_ReadAlignedWords);

// Fields of 13 bits (most cross a byte, some a word): one pass writing them,
// one reading them back; the items are the fields of both passes.
void BM_WriteReadOddFields(benchmark::State& state) {
  CBitBuffer buffer(kBytes);
  const uint32_t fields = kBytes * 8 / kOddWidth;
  for (auto _ : state) {
    buffer.SetPosition(0);
    for (uint32_t i = 0; i < fields; ++i) buffer.WriteBits(i, kOddWidth);
    buffer.SetPosition(0);
    uint32_t sum = 0;
    for (uint32_t i = 0; i < fields; ++i) sum += buffer.ReadBits(kOddWidth);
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
