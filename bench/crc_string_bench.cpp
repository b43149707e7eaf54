// Speed of the name hash: CrcString on names and CrcBuffer on data blocks,
// each beside references run in the same binary: the byte-at-a-time loop of
// the same checksum, and zlib's crc32 (a different bit order, the same work
// per byte) on the same buffer.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/text/crc_string.h"

namespace {

std::vector<unsigned char> RandomBytes(size_t size) {
  std::vector<unsigned char> bytes(size);
  uint32_t x = 2463534242u;
  for (unsigned char& b : bytes) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = static_cast<unsigned char>(x);
  }
  return bytes;
}

// A name of the given length, mixed case as registrations write them.
std::string Name(size_t length) {
  const std::string_view pattern = "CActivateCinematic::OnPlay.Objective_";
  std::string name;
  while (name.size() < length) name += pattern;
  name.resize(length);
  return name;
}

void BM_CrcString(benchmark::State& state) {
  const std::string text = Name(static_cast<size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(CrcString(0, text.c_str()));
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_CrcString)->Arg(16)->Arg(27)->Arg(64)->Arg(4096);

// Reference: the byte loop with case folding, run on the same text.
void BM_CrcStringBytewiseReference(benchmark::State& state) {
  const std::string text = Name(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    const char* p = text.c_str();
    benchmark::DoNotOptimize(p);
    benchmark::DoNotOptimize(CrcStringConst(std::string_view(p)));
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_CrcStringBytewiseReference)->Arg(27);

void BM_CrcBuffer(benchmark::State& state) {
  const std::vector<unsigned char> bytes = RandomBytes(static_cast<size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(CrcBuffer(0, bytes.size(), bytes.data()));
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_CrcBuffer)->Arg(16)->Arg(4096)->Arg(64 << 10)->Arg(1 << 20);

// Reference: the same checksum a byte at a time through one table.
void BM_CrcBufferBytewiseReference(benchmark::State& state) {
  const std::vector<unsigned char> bytes = RandomBytes(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    const unsigned char* p = bytes.data();
    benchmark::DoNotOptimize(p);
    benchmark::DoNotOptimize(crc_detail::CrcBufferBytewise(0, bytes.size(), p));
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_CrcBufferBytewiseReference)->Arg(64 << 10)->Arg(1 << 20);

// Reference: zlib's crc32 over the same buffer.
void BM_ZlibCrc32Reference(benchmark::State& state) {
  const std::vector<unsigned char> bytes = RandomBytes(static_cast<size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(crc32(0, bytes.data(), static_cast<uInt>(bytes.size())));
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_ZlibCrc32Reference)->Arg(64 << 10)->Arg(1 << 20);

}  // namespace
