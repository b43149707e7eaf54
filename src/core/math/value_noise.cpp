/*
 * Blends hashed values from the corners of the cell around a point. Each axis gives its low and
 * high corner a squared weight, the products weight the corner values, and dividing by the sum of
 * the weights keeps the result within the corners' range. The public functions differ only in
 * their template shifts: the first sets the cell size, the others drop low bits from the weights.
 */
#include "core/math/value_noise.h"

namespace {

// Changing a multiplier changes the noise for given coordinates.
constexpr uint32_t kPrimeX = 2903u;
constexpr uint32_t kPrimeY = 2503u;
constexpr uint32_t kPrimeZ = 2729u;

// Cell coordinate: an arithmetic shift, so negative inputs take the cell
// below.
constexpr int32_t Cell(int32_t v, int shift) { return v >> shift; }

// Weights of one axis for the corners at offset 0 and 1.
struct AxisWeights {
  uint32_t low;
  uint32_t high;
};

constexpr AxisWeights Axis(int32_t v, uint32_t mask) {
  // For mask 7, v = 10 lies 2 into cell 1 and gets weights 25 and 4; v = -1 lies 7 into cell -1
  // and gets 0 and 49. At either end one corner alone counts, so neighbouring cells meet on the
  // same value.
  const uint32_t f = static_cast<uint32_t>(v) & mask;
  return {(mask - f) * (mask - f), f * f};
}

template <int kShift, int kProductShift>
uint32_t Noise2D(int32_t x, int32_t y) {
  constexpr uint32_t m = (1u << kShift) - 1u;
  const int32_t cx = Cell(x, kShift);
  const int32_t cy = Cell(y, kShift);
  const AxisWeights wx = Axis(x, m);
  const AxisWeights wy = Axis(y, m);
  const uint32_t ax[2] = {wx.low, wx.high};
  const uint32_t ay[2] = {wy.low, wy.high};
  uint32_t sum = 0;
  uint32_t weights = 0;
  for (int dy = 0; dy < 2; ++dy) {
    for (int dx = 0; dx < 2; ++dx) {
      const uint32_t w = (ax[dx] * ay[dy]) >> kProductShift;
      sum += ValueNoiseLattice(cx + dx, cy + dy, m) * w;
      weights += w;
    }
  }
  return weights != 0 ? sum / weights : 0;
}

template <int kShift, int kAxisShift, int kProductShift>
uint32_t Noise3D(int32_t x, int32_t y, int32_t z) {
  constexpr uint32_t m = (1u << kShift) - 1u;
  const int32_t cx = Cell(x, kShift);
  const int32_t cy = Cell(y, kShift);
  const int32_t cz = Cell(z, kShift);
  const AxisWeights wx = Axis(x, m);
  const AxisWeights wy = Axis(y, m);
  const AxisWeights wz = Axis(z, m);
  const uint32_t ax[2] = {wx.low >> kAxisShift, wx.high >> kAxisShift};
  const uint32_t ay[2] = {wy.low >> kAxisShift, wy.high >> kAxisShift};
  const uint32_t az[2] = {wz.low, wz.high};
  uint32_t sum = 0;
  uint32_t weights = 0;
  for (int dz = 0; dz < 2; ++dz) {
    for (int dy = 0; dy < 2; ++dy) {
      for (int dx = 0; dx < 2; ++dx) {
        // The shifts keep the largest size within 32 bits: 127^2 >> 5 = 504, 504 * 504 * 16129 =
        // 4097024064, and >> 7 leaves 32008000, which times 127 is 4065016000, still below 2^32.
        const uint32_t w = (ax[dx] * ay[dy] * az[dz]) >> kProductShift;
        sum += ValueNoiseLattice3D(cx + dx, cy + dy, cz + dz, m) * w;
        weights += w;
      }
    }
  }
  return weights != 0 ? sum / weights : 0;
}

}  // namespace

uint32_t ValueNoiseLattice(int32_t cx, int32_t cy, uint32_t mask) {
  // Unsigned products wrap for negative or large corners instead of overflowing. Corner (1, 0)
  // hashes to 2903, 2903 % 255 = 98, and mask 7 leaves 2.
  const uint32_t hash = static_cast<uint32_t>(cx) * kPrimeX ^ static_cast<uint32_t>(cy) * kPrimeY;
  return (hash % 255u) & mask;
}

uint32_t ValueNoiseLattice3D(int32_t cx, int32_t cy, int32_t cz, uint32_t mask) {
  const uint32_t hash = static_cast<uint32_t>(cx) * kPrimeX ^ static_cast<uint32_t>(cy) * kPrimeY ^
                        static_cast<uint32_t>(cz) * kPrimeZ;
  return (hash % 255u) & mask;
}

uint32_t ValueNoise128(int32_t x, int32_t y) { return Noise2D<7, 6>(x, y); }
uint32_t ValueNoise64(int32_t x, int32_t y) { return Noise2D<6, 4>(x, y); }
uint32_t ValueNoise32(int32_t x, int32_t y) { return Noise2D<5, 2>(x, y); }
uint32_t ValueNoise16(int32_t x, int32_t y) { return Noise2D<4, 1>(x, y); }
uint32_t ValueNoise8(int32_t x, int32_t y) { return Noise2D<3, 0>(x, y); }
uint32_t ValueNoise4(int32_t x, int32_t y) { return Noise2D<2, 0>(x, y); }

uint32_t ValueNoise3D128(int32_t x, int32_t y, int32_t z) { return Noise3D<7, 5, 7>(x, y, z); }
uint32_t ValueNoise3D64(int32_t x, int32_t y, int32_t z) { return Noise3D<6, 2, 6>(x, y, z); }
uint32_t ValueNoise3D32(int32_t x, int32_t y, int32_t z) { return Noise3D<5, 1, 2>(x, y, z); }
uint32_t ValueNoise3D16(int32_t x, int32_t y, int32_t z) { return Noise3D<4, 0, 0>(x, y, z); }
uint32_t ValueNoise3D8(int32_t x, int32_t y, int32_t z) { return Noise3D<3, 0, 0>(x, y, z); }
uint32_t ValueNoise3D4(int32_t x, int32_t y, int32_t z) { return Noise3D<2, 0, 0>(x, y, z); }
