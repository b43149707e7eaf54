// The sky dome's geometry: its counts, patch corners, octant turns, packed
// positions and texture coordinates, and the colours its lights bake in.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <set>

#include "effects/sky/sky.h"
#include "effects/sky/sky_dome.h"

namespace {

// Builds small domes and compares vertices, indices and baked colours with values worked out by
// hand. The vertex buffer runs octant by octant, three patches to each of the four octants, and
// row by row within a patch, and the tests compute their vertex numbers from that order. Most
// geometry tests pass no lights, so shape and colour are checked apart; the colour tests call the
// colour function directly for a single direction.
struct DomeCounts {
  int32_t size;
  size_t vertices;
  size_t indices;
};

class DomeCountsTest : public testing::TestWithParam<DomeCounts> {};

TEST_P(DomeCountsTest, TwelvePatchesOfTheSizeInSixteenBitIndices) {
  DomeSettings dome;
  dome.size = GetParam().size;
  DomeGeometry geometry;
  ASSERT_TRUE(BuildDomeGeometry(dome, nullptr, 0, &geometry));
  EXPECT_EQ(geometry.vertices.size(), GetParam().vertices);
  EXPECT_EQ(geometry.indices.size(), GetParam().indices);
  uint16_t highest = 0;
  // Finding only the highest index is enough to show that no index points past the buffer.
  for (uint16_t index : geometry.indices) highest = std::max(highest, index);
  EXPECT_EQ(highest + size_t{1}, geometry.vertices.size()) << "every vertex is reached, none beyond";
}

// A patch of size n has (n + 1) squared vertices and 6 x n x n indices, so size 4 gives 12 x 25 =
// 300 and 12 x 96 = 1152.
INSTANTIATE_TEST_SUITE_P(Sizes, DomeCountsTest,
                         testing::Values(DomeCounts{4, 300, 1152}, DomeCounts{1, 48, 72},
                                         DomeCounts{72, 12 * 73 * 73, 72 * 72 * 72}));

TEST(SkyDomeTest, SizesBeyondSixteenBitIndicesOrBelowOneAreRefused) {
  // Size 73 would need 12 x 74 x 74 = 65712 vertices, more than the 65536 that 16-bit indices can
  // address, while size 72 needs 63948.
  for (int32_t size : {73, 1000, 0, -3}) {
    DomeSettings dome;
    dome.size = size;
    DomeGeometry geometry;
    EXPECT_FALSE(BuildDomeGeometry(dome, nullptr, 0, &geometry)) << size;
    EXPECT_TRUE(geometry.vertices.empty());
  }
}

TEST(SkyDomeTest, PatchCountsOfTheSkyFollowTheSize) {
  CSky& sky = CSky::Get();
  // The sky is one shared object, so its size is put back at the end. The checks between are
  // EXPECTs, which let the test run on to that line even when they fail.
  const int32_t kept = sky.dome.size;
  sky.dome.size = 4;
  // These counts are for one patch, not the whole dome: 5 x 5 vertices and 4 x 4 cells of six
  // indices.
  EXPECT_EQ(sky.GetDomeVertexCount(), 25u);
  EXPECT_EQ(sky.GetDomeIndexCount(), 96u);
  sky.dome.size = kept;
}

TEST(SkyDomeTest, PatchCornersAndOctantTurns) {
  DomeSettings dome;
  dome.size = 4;
  DomeGeometry geometry;
  ASSERT_TRUE(BuildDomeGeometry(dome, nullptr, 0, &geometry));
  const int n = 4, row = n + 1, patch = row * row;
  auto position = [&](int octant, int p, int i, int j) {
    // For example, octant 1's patch 0 starts at vertex (1 x 3 + 0) x 25 = 75.
    const DomeVertex& v = geometry.vertices[static_cast<size_t>((octant * 3 + p) * patch + i * row + j)];
    return std::array<int, 3>{v.position[0], v.position[1], v.position[2]};
  };
  // (0, 0) is the octant's centre; (n, n) the patch's octant corner.
  const int c = static_cast<int>(0.57735026f * 32767.0f);
  EXPECT_EQ(position(0, 0, 0, 0), (std::array<int, 3>{c, c, c}));
  EXPECT_EQ(position(0, 0, n, n), (std::array<int, 3>{0, 32767, 0}));
  EXPECT_EQ(position(0, 1, n, n), (std::array<int, 3>{32767, 0, 0}));
  EXPECT_EQ(position(0, 2, n, n), (std::array<int, 3>{0, 0, 32767}));
  // Octant 1 is (-z, y, x) of octant 0, octant 2 (-x, y, -z), octant 3 (z, y, -x).
  for (int p = 0; p < 3; ++p)
    for (int i = 0; i <= n; ++i)
      for (int j = 0; j <= n; ++j) {
        const auto a = position(0, p, i, j);
        // The match is exact, so packing has to round a negative coordinate as the mirror of the
        // positive one. Truncation towards zero does; rounding down would put the negated ones off
        // by one.
        EXPECT_EQ(position(1, p, i, j), (std::array<int, 3>{-a[2], a[1], a[0]}));
        EXPECT_EQ(position(2, p, i, j), (std::array<int, 3>{-a[0], a[1], -a[2]}));
        EXPECT_EQ(position(3, p, i, j), (std::array<int, 3>{a[2], a[1], -a[0]}));
      }
}

TEST(SkyDomeTest, IndicesOfTheFirstCell) {
  DomeSettings dome;
  dome.size = 1;
  DomeGeometry geometry;
  ASSERT_TRUE(BuildDomeGeometry(dome, nullptr, 0, &geometry));
  // Base 0, row 0, column 0 with n = 1: (2, 0, 3) and (3, 0, 1); the second
  // patch starts at vertex 4.
  const std::vector<uint16_t> first(geometry.indices.begin(), geometry.indices.begin() + 12);
  // Both triangles of a cell share the diagonal from vertex 0 to vertex 3, and the second patch
  // repeats the pattern with 4 added.
  EXPECT_EQ(first, (std::vector<uint16_t>{2, 0, 3, 3, 0, 1, 6, 4, 7, 7, 4, 5}));
}

TEST(SkyDomeTest, TextureCoordinatesComeFromThePatchPointBeforeTheTurn) {
  DomeSettings dome;
  dome.size = 1;
  DomeGeometry geometry;
  ASSERT_TRUE(BuildDomeGeometry(dome, nullptr, 0, &geometry));
  // Patch 1's octant corner (1, 0, 0): u = 0.25 k, v = 1.
  for (int k = 0; k < 4; ++k) {
    const DomeVertex& corner = geometry.vertices[static_cast<size_t>((k * 3 + 1) * 4 + 3)];
    // The fraction is cut off, so k = 1 gives 511.49, stored as 511, and v = 1 is stored as 2047.
    // The octant's turn shows up only as the quarter added to u.
    EXPECT_EQ(corner.uv[0], static_cast<int16_t>(0.25f * static_cast<float>(k) * 2047.96875f - 0.5f)) << k;
    EXPECT_EQ(corner.uv[1], static_cast<int16_t>(1.0f * 2047.96875f - 0.5f)) << k;
  }
  // The top corner (0, 1, 0): v = 0 packs to trunc(-0.5) = 0.
  EXPECT_EQ(geometry.vertices[3].uv[1], 0);
}

TEST(SkyDomeTest, TheDomeAngleTurnsEveryDirection) {
  DomeSettings dome;
  dome.size = 1;
  dome.angle = 0.25f;  // a quarter turn back
  DomeGeometry geometry;
  ASSERT_TRUE(BuildDomeGeometry(dome, nullptr, 0, &geometry));
  // Patch 1's corner (1, 0, 0) of octant 0 turned by -90 degrees: (0, 0, -1).
  const DomeVertex& corner = geometry.vertices[7];
  // The cosine of a quarter turn is not exactly zero in floating point, so x may be one unit out.
  // The turn is about the y axis and leaves y alone.
  EXPECT_NEAR(corner.position[0], 0, 1);
  EXPECT_EQ(corner.position[1], 0);
  EXPECT_EQ(corner.position[2], -32767);
}

TEST(SkyDomeTest, DefaultAmbientAndIntensityGiveTheirGrey) {
  DomeSettings dome;  // ambient 0.2, intensity 1.5
  const float up[3] = {0, 1, 0};
  // 0.2 x 255 = 51 = 0x33 in each colour byte, so the intensity of 1.5 does not brighten the
  // colour itself. Alpha is a separate value in the top byte.
  EXPECT_EQ(DomeVertexColour(dome, nullptr, 0, up), 0x4A333333u);
}

TEST(SkyDomeTest, WhiteAmbientWithTheDefaultScaleIsWhiteAndOpaque) {
  DomeSettings dome;
  for (float& c : dome.ambient) c = 1.0f;
  const float up[3] = {0, 1, 0};
  // Even with the scale of 1.5, alpha stops at 255 and does not spill out of its byte.
  EXPECT_EQ(DomeVertexColour(dome, nullptr, 0, up), 0xFFFFFFFFu);
}

TEST(SkyDomeTest, LightsAddByChordDistance) {
  DomeSettings dome;
  for (float& c : dome.ambient) c = 0.0f;
  dome.intensity_scale = 1.0f;
  SkyLight light;
  light.direction[0] = 0;
  light.direction[1] = 1;
  light.direction[2] = 0;
  light.colour[0] = 1.0f;
  light.attenuation = 7.0f;
  const float at_light[3] = {0, 1, 0};
  const float aside[3] = {1, 0, 0};  // chord sqrt(2)
  struct Case {
    float range;
    const float* direction;
    uint32_t colour;
  };
  const Case cases[] = {
      {0.0f, at_light, 0x00000000u},   // range 0 adds nothing
      {0.5f, at_light, 0x49FF0000u},   // full colour at its own direction, alpha 0.29
      {1.0f, aside, 0x00000000u},      // beyond its range
  };
  for (const Case& c : cases) {
    // One light serves all the cases and only its range changes. Ambient is zero, so whatever
    // colour comes back is the light's own.
    light.range = c.range;
    EXPECT_EQ(DomeVertexColour(dome, &light, 1, c.direction), c.colour) << c.range;
  }
}

}  // namespace
