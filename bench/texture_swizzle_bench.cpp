// The graphics device's texture helpers on 256 x 256 textures: swizzling and
// unswizzling 32-bit texels, and decoding DXT1 and DXT5 blocks to ARGB. Bytes
// per second count the texels' bytes on the linear side (for DXT, the
// decoded ARGB bytes).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "platform/graphics/device_formats.h"
#include "platform/graphics/swizzle.h"
#include "platform/graphics/texel_decode.h"

namespace {

// Times the texture helpers on one fixed texture size. Each benchmark fills its source from a
// seeded generator and sizes its destination before the timed loop, so the loop holds just the
// helper call and the two barriers that keep its writes from being optimised away. The two DXT
// cases share one body and differ in the format and block size they pass.
constexpr uint32_t kEdge = 256;
constexpr size_t kTexels = size_t{kEdge} * kEdge;

std::vector<uint8_t> Pattern(size_t bytes) {
  std::vector<uint8_t> out(bytes);
  uint32_t x = 12345;
  for (uint8_t& b : out) {
    // Unsigned arithmetic wraps modulo 2^32, and the fixed seed gives the same bytes on every run.
    x = x * 1103515245u + 12345u;
    // Bits 16 to 23 are taken because the low bits of such a generator repeat after short periods.
    b = static_cast<uint8_t>(x >> 16);
  }
  return out;
}

void BM_SwizzleRect(benchmark::State& state) {
  const std::vector<uint8_t> linear = Pattern(kTexels * 4);
  std::vector<uint8_t> swizzled(kTexels * 4);
  for (auto _ : state) {
    platform::SwizzleRect(linear.data(), linear.size(), kEdge * 4, swizzled.data(), swizzled.size(), kEdge,
                          kEdge, 4);
    benchmark::DoNotOptimize(swizzled.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTexels * 4));
}
BENCHMARK(BM_SwizzleRect);

void BM_UnswizzleRect(benchmark::State& state) {
  const std::vector<uint8_t> swizzled = Pattern(kTexels * 4);
  std::vector<uint8_t> linear(kTexels * 4);
  for (auto _ : state) {
    platform::UnswizzleRect(swizzled.data(), swizzled.size(), linear.data(), linear.size(), kEdge * 4, kEdge,
                            kEdge, 4);
    benchmark::DoNotOptimize(linear.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTexels * 4));
}
BENCHMARK(BM_UnswizzleRect);

void DecodeBench(benchmark::State& state, uint32_t format, uint32_t block_bytes) {
  // One block covers 4 x 4 texels, so 65536 / 16 = 4096 blocks: 32768 bytes at 8 per block, 65536
  // at 16.
  const std::vector<uint8_t> blocks = Pattern(kTexels / 16 * block_bytes);
  std::vector<uint32_t> out(kTexels);
  for (auto _ : state) {
    platform::DecodeDxt(format, blocks.data(), blocks.size(), kEdge, kEdge, out.data(), out.size(), kEdge);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTexels * 4));
}

void BM_DecodeDxt1(benchmark::State& state) { DecodeBench(state, platform::device_format::kDxt1, 8); }
BENCHMARK(BM_DecodeDxt1);
void BM_DecodeDxt5(benchmark::State& state) { DecodeBench(state, platform::device_format::kDxt5, 16); }
BENCHMARK(BM_DecodeDxt5);

}  // namespace
