#include "core/math/fractal_noise.h"

#include "core/math/value_noise.h"

uint32_t FractalHashBit2D(int32_t x, int32_t y) {
  // The lattice value with a one-unit mask is the block's bit.
  return ValueNoiseLattice(x >> 1, y >> 1, 1u);
}

uint32_t FractalHashBit3D(int32_t x, int32_t y, int32_t z) { return ValueNoiseLattice3D(x >> 1, y >> 1, z >> 1, 1u); }

// The octaves add up to at most 246 (247 with the bit): nothing wraps.
uint8_t FractalNoise2D6(int32_t x, int32_t y) {
  const uint32_t sum = ValueNoise4(x, y) + ValueNoise8(x, y) + ValueNoise16(x, y) + ValueNoise32(x, y) +
                       ValueNoise64(x, y) + ValueNoise128(x, y) + FractalHashBit2D(x, y);
  return static_cast<uint8_t>(sum);
}

uint8_t FractalNoise3D6(int32_t x, int32_t y, int32_t z) {
  const uint32_t sum = ValueNoise3D4(x, y, z) + ValueNoise3D8(x, y, z) + ValueNoise3D16(x, y, z) +
                       ValueNoise3D32(x, y, z) + ValueNoise3D64(x, y, z) + ValueNoise3D128(x, y, z) +
                       FractalHashBit3D(x, y, z);
  return static_cast<uint8_t>(sum);
}

uint8_t FractalNoise2D3(int32_t x, int32_t y) {
  return static_cast<uint8_t>(ValueNoise32(x, y) + ValueNoise64(x, y) + ValueNoise128(x, y));
}
