// The planet sphere and the flat cloud layer: their counts, grid sizes,
// sheet heights, placement, fade constant and scroll.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "effects/sky/sky.h"
#include "effects/sky/sky_flat.h"
#include "effects/sky/sky_planet.h"

namespace {

// Checks the planet's sphere and matrix, then the cloud sheet's grid, heights, fade and scroll.
// The expected values rest on cells 128 units wide, counted outwards from the camera, so a count
// of n cells gives 2n + 1 vertices across the sheet. Grid sizes are tested first on their own, and
// the later tests choose far planes whose cell counts are then known.
TEST(SkyPlanetTest, SeventeenRingsOfThirtyThreeAndItsCaps) {
  std::vector<PlanetVertex> vertices;
  std::vector<uint16_t> indices;
  BuildPlanetGeometry(&vertices, &indices);
  EXPECT_EQ(vertices.size(), 561u);
  // The 960 triangles are 32 in each cap and 64 in each of the 14 bands between. A ring's 33
  // vertices span 32 segments, and ring 16 starts at vertex 16 x 33 = 528.
  EXPECT_EQ(indices.size(), 2880u);
  // The bottom cap meets ring 16 at its first vertex only.
  EXPECT_EQ(*std::max_element(indices.begin(), indices.end()), 528);
  // Ring 0 the top pole, ring 16 the bottom pole.
  EXPECT_FLOAT_EQ(vertices[0].position[1], 1.0f);
  EXPECT_FLOAT_EQ(vertices[528].position[1], -1.0f);
  EXPECT_EQ((std::vector<uint16_t>(indices.begin(), indices.begin() + 3)), (std::vector<uint16_t>{33, 34, 0}));
  EXPECT_EQ((std::vector<uint16_t>(indices.end() - 3, indices.end())), (std::vector<uint16_t>{527, 526, 528}));
}

TEST(SkyPlanetTest, ElevationNinetyIsStraightAboveAtTheRange) {
  PlanetSettings planet;
  planet.elevation = 90.0f * 3.14159265f / 180.0f;
  planet.size = 0.1f;
  const float camera[3] = {10.0f, 20.0f, 30.0f};
  const Matrix44 m = PlanetMatrix(planet, camera, 1500.0f, 1500.0f, false);
  // The cosine of 90 degrees is only nearly zero in floating point, and the range of 1500
  // magnifies the remainder, hence the tolerance on x and z.
  EXPECT_NEAR(m.m[12], 10.0f, 1e-3f);
  EXPECT_FLOAT_EQ(m.m[13], 1520.0f);
  EXPECT_NEAR(m.m[14], 30.0f, 1e-3f);
  // The scale is size times range, 0.1 x 1500. Mirroring turns the sign of the y scale.
  EXPECT_FLOAT_EQ(m.m[0], 150.0f);
  const Matrix44 mirrored = PlanetMatrix(planet, camera, 1500.0f, 1500.0f, true);
  EXPECT_FLOAT_EQ(mirrored.m[5], -150.0f);
}

struct GridCase {
  float far_plane;
  int32_t nz;
};

class FlatGridSizeTest : public testing::TestWithParam<GridCase> {};

TEST_P(FlatGridSizeTest, RowsToTheNearestHalvesToEven) {
  EXPECT_EQ(FlatGridSizes(GetParam().far_plane, 1.0f).nz, GetParam().nz);
}

// 1472 / 128 = 11.5 and 1600 / 128 = 12.5 both go to the even 12. Huge planes stop at 127, and NaN
// or negative ones give 0 cells.
INSTANTIATE_TEST_SUITE_P(FarPlanes, FlatGridSizeTest,
                         testing::Values(GridCase{1500.0f, 12}, GridCase{1472.0f, 12}, GridCase{1600.0f, 12},
                                         GridCase{1664.0f, 13}, GridCase{63.0f, 0}, GridCase{1e30f, 127},
                                         GridCase{NAN, 0}, GridCase{-500.0f, 0}));

TEST(SkyFlatTest, GridCountsAndIndicesOfAFarPlaneOf1500) {
  FlatGridInput in;
  in.far_plane = 1500.0f;
  in.x_scale = 1500.0f / 1408.0f;  // W = 1408: nX = 11
  in.axis_x[0] = 1.0f;
  std::vector<float> positions;
  std::vector<uint16_t> indices;
  ASSERT_TRUE(BuildFlatGrid(in, &positions, &indices));
  EXPECT_EQ(positions.size() / 3, size_t{23} * 25);
  // Six indices for each of the 22 x 24 cells. A row holds 23 vertices, so vertex 23 lies one row
  // on from vertex 0.
  EXPECT_EQ(indices.size(), size_t{24} * 11 * 12);
  EXPECT_EQ((std::vector<uint16_t>(indices.begin(), indices.begin() + 6)),
            (std::vector<uint16_t>{0, 1, 23, 24, 23, 1}));
}

TEST(SkyFlatTest, ALargeGridStaysWithinSixteenBitIndices) {
  FlatGridInput in;
  in.far_plane = 1e6f;
  in.x_scale = 0.001f;
  std::vector<float> positions;
  std::vector<uint16_t> indices;
  ASSERT_TRUE(BuildFlatGrid(in, &positions, &indices));
  // 127 cells each way from the camera make 255 rows, which leaves room for at most 257 columns.
  EXPECT_LE(positions.size() / 3, 65535u);
}

TEST(SkyFlatTest, NoGridWithoutCells) {
  FlatGridInput in;
  in.far_plane = 40.0f;
  std::vector<float> positions;
  std::vector<uint16_t> indices;
  // 40 / 128 rounds to 0 cells, which is reported as a failure with nothing written.
  EXPECT_FALSE(BuildFlatGrid(in, &positions, &indices));
  EXPECT_TRUE(positions.empty());
}

TEST(SkyFlatTest, SheetHeights) {
  FlatGridInput in;
  in.far_plane = 1536.0f;  // nZ = 12
  in.x_scale = 1.0f;
  in.axis_x[0] = 1.0f;
  in.h0 = 40.0f;
  std::vector<float> positions;
  std::vector<uint16_t> indices;
  // Equal heights: a level sheet.
  ASSERT_TRUE(BuildFlatGrid(in, &positions, &indices));
  for (size_t i = 1; i < positions.size(); i += 3) EXPECT_EQ(positions[i], 40.0f);
  // A second height 60 above: 40 under the camera, 100 at nZ cells along a row.
  in.dh = 60.0f;
  // The same vectors are passed again, so the build has to replace their contents; appended
  // vertices would leave the old level sheet at the positions read below.
  ASSERT_TRUE(BuildFlatGrid(in, &positions, &indices));
  const size_t columns = 2 * 12 + 1;
  const size_t centre = 12 * columns + 12, row_end = 24 * columns + 12;
  EXPECT_EQ(positions[3 * centre + 1], 40.0f);
  EXPECT_EQ(positions[3 * row_end + 1], 100.0f);
  // The row runs along the camera's x axis, f units out.
  EXPECT_FLOAT_EQ(positions[3 * row_end], 1536.0f);
}

TEST(SkyFlatTest, FadeConstant) {
  SkyFlatSettings flat;
  float c[4];
  FlatFadeConstant(flat, c);  // (250, 1000)
  // Distance x c[0] + c[1] is then 0 at 250 and 1 at 1000.
  EXPECT_FLOAT_EQ(c[0], 1.0f / 750.0f);
  EXPECT_FLOAT_EQ(c[1], -1.0f / 3.0f);
  EXPECT_EQ(c[2], 0.0f);
  EXPECT_EQ(c[3], 0.0f);
  flat.fade_enable = 0;
  FlatFadeConstant(flat, c);
  EXPECT_FLOAT_EQ(c[0], 1e-5f);
  EXPECT_EQ(c[1], 0.0f);
}

TEST(SkyFlatTest, ScrollAfterAThousandSeconds) {
  // Speed 0.5, tile size 200: t = 5, u = rem(2.5, 1).
  EXPECT_FLOAT_EQ(FlatScroll(0.5f, 1000.0f / 200.0f), 0.5f);
  // The remainder keeps the sign of the speed; wrapping by rounding down would give +0.5 here.
  EXPECT_FLOAT_EQ(FlatScroll(-0.5f, 5.0f), -0.5f);
}

}  // namespace
