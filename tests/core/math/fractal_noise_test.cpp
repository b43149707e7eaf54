/*
 * Checks sums of value-noise octaves against worked values and against their own parts. The
 * six-octave sum adds the octaves 4 to 128 and one hash bit, while the three-octave sum takes only
 * 32, 64 and 128. Negative coordinates are sampled too, since the pattern has to carry on across
 * the origin.
 */
#include "core/math/fractal_noise.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "core/math/value_noise.h"

namespace {

struct NoiseCase {
  int32_t x, y;
  uint32_t expected;
};

// Worked by hand from the lattice hash and the octave weights.
TEST(FractalNoise, WorkedValuesOfTheSixOctaveSum) {
  const NoiseCase cases[] = {{0, 0, 0},        {8, 0, 4},        {8, 8, 6},      {2, 0, 1},
                             {100, 37, 120},   {639, 479, 132},  {-8, -8, 10}};
  for (const NoiseCase& c : cases)
    EXPECT_EQ(FractalNoise2D6(c.x, c.y), c.expected) << "(" << c.x << ", " << c.y << ")";
}

TEST(FractalNoise, ThreeOctaveSumHasNoHashBit) {
  EXPECT_EQ(FractalNoise2D3(100, 37), 106u);
  for (int32_t x = -70; x < 300; x += 13)
    for (int32_t y = -70; y < 300; y += 11)
      EXPECT_EQ(FractalNoise2D3(x, y), ValueNoise32(x, y) + ValueNoise64(x, y) + ValueNoise128(x, y));
}

TEST(FractalNoise, LensTableRowZeroBegins) {
  // The prop camera's lens table samples each 8 x 8 cell at its top-left pixel.
  const uint32_t expected[] = {0, 4, 13, 27, 36, 56, 73, 82};
  for (int32_t column = 0; column < 8; ++column)
    EXPECT_EQ(FractalNoise2D6(column * 8, 0), expected[column]) << column;
}

TEST(FractalNoise, HashBitIsSharedByEachTwoByTwoBlockAndFloorsNegatives) {
  for (int32_t i = -6; i < 6; ++i) {
    for (int32_t j = -6; j < 6; ++j) {
      const uint32_t bit = FractalHashBit2D(2 * i, 2 * j);
      EXPECT_LE(bit, 1u);
      EXPECT_EQ(FractalHashBit2D(2 * i + 1, 2 * j), bit);
      EXPECT_EQ(FractalHashBit2D(2 * i, 2 * j + 1), bit);
      EXPECT_EQ(FractalHashBit2D(2 * i + 1, 2 * j + 1), bit);
      // In three dimensions the block is also two deep: z = 5 and z = 4 share it.
      EXPECT_EQ(FractalHashBit3D(2 * i + 1, 2 * j, 5), FractalHashBit3D(2 * i, 2 * j + 1, 4));
    }
  }
  // -1 and -2 share the block left of the origin: (-1 x 2903) mod 255 = 30.
  EXPECT_EQ(FractalHashBit2D(-1, 0), 30u & 1u);
  // Dividing towards zero would put -1 in block 0 and -2 in block -1; flooring puts both in -1.
  EXPECT_EQ(FractalHashBit2D(-2, 0), FractalHashBit2D(-1, 0));
}

TEST(FractalNoise, SumsStayWithinTheirRanges) {
  uint32_t top6 = 0, top3 = 0, top3d = 0;
  for (int32_t x = -300; x < 700; x += 7) {
    for (int32_t y = -300; y < 700; y += 5) {
      const uint32_t six = FractalNoise2D6(x, y);
      const uint32_t parts = ValueNoise4(x, y) + ValueNoise8(x, y) + ValueNoise16(x, y) + ValueNoise32(x, y) +
                             ValueNoise64(x, y) + ValueNoise128(x, y) + FractalHashBit2D(x, y);
      // A fatal check ends the test at the first of 143 x 200 points that differs, instead of
      // reporting each.
      ASSERT_EQ(six, parts);
      top6 = six > top6 ? six : top6;
      const uint32_t three = FractalNoise2D3(x, y);
      top3 = three > top3 ? three : top3;
      const uint32_t cube = FractalNoise3D6(x, y, x - y);
      top3d = cube > top3d ? cube : top3d;
    }
  }
  // The six-octave limit is 26 above the three-octave one, which is left for the finer octaves and
  // the hash bit.
  EXPECT_LE(top6, 247u);
  EXPECT_LE(top3, 221u);
  EXPECT_LE(top3d, 247u);
  EXPECT_GT(top6, 100u);  // the sum is not stuck low
}

}  // namespace
