/*
 * Checks a family of integer value-noise functions in two and three dimensions, one for each cell
 * size from 128 down to 4. The noise blends hashed values at the corners of a grid, so the tests
 * first fix the hash itself and then compare the noise at grid points with it. Sweeps and extreme
 * coordinates confirm the range of the results.
 */
#include "core/math/value_noise.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using Noise2 = uint32_t (*)(int32_t, int32_t);
using Noise3 = uint32_t (*)(int32_t, int32_t, int32_t);

// Pairs a function with its cell size. The sizes are powers of two, so size - 1 doubles as the
// hash mask and size is the exclusive upper bound of the result.
struct Member2 {
  Noise2 fn;
  int32_t size;
};
struct Member3 {
  Noise3 fn;
  int32_t size;
};

const Member2 k2D[] = {{ValueNoise128, 128}, {ValueNoise64, 64}, {ValueNoise32, 32},
                       {ValueNoise16, 16},   {ValueNoise8, 8},   {ValueNoise4, 4}};
const Member3 k3D[] = {{ValueNoise3D128, 128}, {ValueNoise3D64, 64}, {ValueNoise3D32, 32},
                       {ValueNoise3D16, 16},   {ValueNoise3D8, 8},   {ValueNoise3D4, 4}};

// At (128, 0) the 128 member stands on corner (1, 0) and returns its hash, 98. The 8 member at (8,
// 0) is on the same corner, masked: 98 & 7 = 2.
TEST(ValueNoise, WorkedValues) {
  EXPECT_EQ(ValueNoise8(3, 5), 0u);
  EXPECT_EQ(ValueNoise8(3, 5), ValueNoise8(3, 5));
  EXPECT_EQ(ValueNoise128(128, 0), 98u);
  EXPECT_EQ(ValueNoise8(8, 0), 2u);
  EXPECT_EQ(ValueNoise128(200, 300), 53u);
  EXPECT_EQ(ValueNoise3D128(100, 50, 25), 68u);
}

// The mask is applied after the remainder. For x = -1 the remainder is 158, and 158 & 127 leaves
// 30.
TEST(ValueNoise, LatticeHash) {
  // (1 x 2903) XOR (0 x 2503) = 2903; 2903 mod 255 = 98.
  EXPECT_EQ(ValueNoiseLattice(1, 0, 127), 98u);
  EXPECT_EQ(ValueNoiseLattice(1, 0, 7), 98u & 7u);
  // (-1 x 2903) as unsigned: 0xFFFFF4A9; mod 255 = 30.
  EXPECT_EQ(ValueNoiseLattice(-1, 0, 127), 30u);
  // The XOR of the three factors is 2105, 2105 mod 255 is 65, and the mask 127 leaves it as it is.
  EXPECT_EQ(ValueNoiseLattice3D(1, 1, 1, 127), ((2903u ^ 2503u ^ 2729u) % 255u) & 127u);
}

TEST(ValueNoise, LatticePointsGiveTheCornerValue) {
  for (const Member2& m : k2D) {
    // A multiple of the size has fraction 0 on each axis, so the neighbouring corners add nothing
    // and the result equals one hash.
    const uint32_t mask = uint32_t(m.size - 1);
    for (int32_t cx : {-3, -1, 0, 1, 5}) {
      for (int32_t cy : {-2, 0, 7}) {
        EXPECT_EQ(m.fn(cx * m.size, cy * m.size), ValueNoiseLattice(cx, cy, mask))
            << m.size << " " << cx << " " << cy;
      }
    }
  }
  for (const Member3& m : k3D) {
    const uint32_t mask = uint32_t(m.size - 1);
    EXPECT_EQ(m.fn(2 * m.size, -m.size, 3 * m.size), ValueNoiseLattice3D(2, -1, 3, mask)) << m.size;
  }
}

TEST(ValueNoise, NegativeInputsUseTheCellBelow) {
  for (const Member2& m : k2D) {
    const uint32_t mask = uint32_t(m.size - 1);
    // -size lies on the corner of cell -1, not of cell 0.
    EXPECT_EQ(m.fn(-m.size, 0), ValueNoiseLattice(-1, 0, mask)) << m.size;
    // -1 is the last position of cell -1: its whole weight sits on the
    // corner it shares with cell 0, so the noise meets 0 without a seam.
    EXPECT_EQ(m.fn(-1, 0), ValueNoiseLattice(0, 0, mask)) << m.size;
    EXPECT_EQ(m.fn(0, -1), ValueNoiseLattice(0, 0, mask)) << m.size;
  }
  // The same seam on three axes at once: the weight lies wholly on corner (0, 0, 0).
  EXPECT_EQ(ValueNoise3D8(-1, -1, -1), ValueNoiseLattice3D(0, 0, 0, 7));
}

TEST(ValueNoise, ResultsStayWithinTheMask) {
  // Sweeps cover every fraction of a cell and cells on both sides of 0; the
  // 3-D 128 member has the largest products.
  for (const Member2& m : k2D) {
    // An upper bound alone would also pass for a function that returns 0 everywhere, so each
    // member must give something above 0 too.
    uint32_t highest = 0;
    for (int32_t y = -3 * m.size; y < 3 * m.size; y += m.size / 4 + 1) {
      for (int32_t x = -2 * m.size; x < 2 * m.size; ++x) {
        const uint32_t v = m.fn(x, y);
        ASSERT_LT(v, uint32_t(m.size)) << m.size << " " << x << " " << y;
        highest = v > highest ? v : highest;
      }
    }
    EXPECT_GT(highest, 0u) << m.size;
  }
  for (const Member3& m : k3D) {
    // For size 128 the step is 17, which makes 16 positions per axis and 4096 calls. Visiting each
    // position would take about 17 million.
    const int32_t step = m.size / 8 + 1;
    for (int32_t z = -m.size; z <= m.size; z += step) {
      for (int32_t y = -m.size; y <= m.size; y += step) {
        for (int32_t x = -m.size; x <= m.size; x += step) {
          ASSERT_LT(m.fn(x, y, z), uint32_t(m.size)) << m.size << " " << x << " " << y << " " << z;
        }
      }
    }
  }
}

// Cell numbers this large overflow 32 bits when multiplied by the hash factors, so the products
// have to wrap as unsigned. Just the range is checked.
TEST(ValueNoise, ExtremeInputsAreSafe) {
  for (const Member2& m : k2D) {
    EXPECT_LT(m.fn(INT32_MAX, INT32_MIN), uint32_t(m.size));
    EXPECT_LT(m.fn(INT32_MIN, INT32_MAX), uint32_t(m.size));
  }
  for (const Member3& m : k3D) {
    EXPECT_LT(m.fn(INT32_MAX, INT32_MIN, INT32_MAX), uint32_t(m.size));
  }
}

}  // namespace
