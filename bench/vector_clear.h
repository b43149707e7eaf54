// The reference a headless frame is measured against: 16-byte stores of one
// colour over a 640x480 buffer, two buffers taken in turn as presentation
// does.
#pragma once

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/graphics/headless_graphics_device.h"

namespace bench_support {

class VectorClear {
 public:
  static constexpr size_t kPixels = size_t{platform::kDisplayWidth} * platform::kDisplayHeight;

  VectorClear() : buffers_{std::vector<uint32_t>(kPixels), std::vector<uint32_t>(kPixels)} {}

  // One clear; returns the buffer written.
  uint32_t* Clear() {
    uint32_t* pixels = buffers_[turn_].data();
    turn_ ^= 1;
    const __m128i colour = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    for (size_t i = 0; i < kPixels; i += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + i), colour);
    return pixels;
  }

 private:
  std::vector<uint32_t> buffers_[2];
  int turn_ = 0;
};

}  // namespace bench_support
