// The light maps the data tool bakes from the default sun, the boxes drawn
// under them and the pieces drawn from the level's own collision.
#include "content/sample_light_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "content/level_collision_source.h"
#include "content/sample_geometry.h"
#include "game_test_paths.h"
#include "render/level_default_light.h"

namespace {

const std::string kOutpost = std::string(GAME_TEST_SOURCE_DIR) + "/data/levels/outpost";

// How squarely a face of normal `n` meets the default sun.
float Facing(const float n[3]) {
  const float* s = kLevelDefaultSun;
  const float length = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
  return std::max(0.0f, -(n[0] * s[0] + n[1] * s[1] + n[2] * s[2]) / length);
}
// The grey a texel holds for a sun that falls at `facing` (0 in shade): the
// ambient and sky light with the sun's, as a share of open ground's light in
// full sun.
uint32_t Grey(float facing) {
  const float up[3] = {0, 1, 0};
  const float shade = kLevelDefaultAmbient[0] + kLevelDefaultSkyLight;
  const float open = shade + kLevelDefaultSunColour[1] * Facing(up);
  const float light = shade + kLevelDefaultSunColour[1] * facing;
  return static_cast<uint32_t>(std::fmin(255.0f, light / open * 255.0f));
}
uint32_t TexelGrey(const SampleTexture& t, const SampleLightMapLayout& layout, uint32_t tile, uint32_t x, uint32_t y) {
  const uint32_t row = layout.TilesPerRow();
  const uint32_t at = ((tile / row) * layout.tile + y) * layout.size + (tile % row) * layout.tile + x;
  return t.picture[at] & 0xFFu;
}

// One box alone: each face's tile holds the ambient light and the sun by
// the face's slope toward it; a roof over it takes the sun from its top.
TEST(SampleLightMapTest, EachFaceHoldsTheAmbientAndTheSunBySlopeWhereNothingStandsBetween) {
  std::vector<SampleGeometryPiece> pieces;
  SampleLightMapLayout layout;
  std::string error;
  ASSERT_TRUE(ParseSampleGeometry("lightmap lit 32 8\nlitbox 0 0 0 2 2 2 0xFFFFFFFF\n", "box", &pieces, &error, &layout))
      << error;
  ASSERT_EQ(layout.name, "lit");
  ASSERT_EQ(layout.TilesPerRow(), 4u);
  const SampleTexture open = BakeSampleLightMap(layout, pieces, {});
  ASSERT_EQ(open.width, 32u);
  ASSERT_EQ(open.picture.size(), 32u * 32u);
  EXPECT_FALSE(open.pixels.empty());
  for (int f = 0; f < 6; ++f) {
    SCOPED_TRACE(f);
    float corners[4][3], normal[3];
    SampleBoxFace(pieces[0].low, pieces[0].high, f, corners, normal);
    const uint32_t grey = Grey(Facing(normal));
    for (uint32_t y = 0; y < 8; ++y)
      for (uint32_t x = 0; x < 8; ++x) EXPECT_EQ(TexelGrey(open, layout, static_cast<uint32_t>(f), x, y), grey);
  }
  // The sun's three faces are lit, the other three hold the ambient only.
  EXPECT_GT(TexelGrey(open, layout, 3, 4, 4), Grey(0.0f)) << "the top";
  EXPECT_EQ(TexelGrey(open, layout, 2, 4, 4), Grey(0.0f)) << "the bottom";
  // Tiles no face takes keep the ambient light.
  EXPECT_EQ(TexelGrey(open, layout, 15, 0, 0), Grey(0.0f));

  // A wide slab high above: the top face is in its shadow.
  const std::array<float, 9> slab[2] = {{-50, 10, -50, 50, 10, -50, 50, 10, 50}, {-50, 10, -50, 50, 10, 50, -50, 10, 50}};
  const SampleTexture shaded = BakeSampleLightMap(layout, pieces, {slab[0], slab[1]});
  for (uint32_t y = 0; y < 8; ++y)
    for (uint32_t x = 0; x < 8; ++x) EXPECT_EQ(TexelGrey(shaded, layout, 3, x, y), Grey(0.0f));
}

// The lit box's vertices take their face's tile, half a texel inside it;
// bad sources are refused with their line.
TEST(SampleLightMapTest, LitBoxesTakeATileAFaceAndNeedTheirLightMapFirst) {
  SampleLightMapLayout layout;
  layout.name = "m";
  layout.size = 64;
  layout.tile = 16;
  float uv[4][2];
  SampleLightMapTileCoordinates(layout, 5, uv);  // the second row's second tile
  EXPECT_FLOAT_EQ(uv[0][0], 16.5f / 64.0f);
  EXPECT_FLOAT_EQ(uv[0][1], 16.5f / 64.0f);
  EXPECT_FLOAT_EQ(uv[2][0], 31.5f / 64.0f);
  EXPECT_FLOAT_EQ(uv[2][1], 31.5f / 64.0f);
  EXPECT_FLOAT_EQ(uv[1][0], 31.5f / 64.0f);
  EXPECT_FLOAT_EQ(uv[3][1], 31.5f / 64.0f);

  std::vector<SampleGeometryPiece> pieces;
  std::string error;
  ASSERT_TRUE(ParseSampleGeometry("lightmap m 64 16\nlitbox 0 0 0 1 1 1 0xFF000000\nlitbox 0 0 0 1 1 1 0xFF000000\n", "g",
                                  &pieces, &error, &layout));
  EXPECT_EQ(pieces[0].firstTile, 0u);
  EXPECT_EQ(pieces[1].firstTile, 6u);
  struct Bad {
    const char* text;
    const char* why;
  } const bad[] = {
      {"litbox 0 0 0 1 1 1 0xFF000000\n", "g:1: a litbox needs a light map named before it"},
      // 32 / 16: four tiles, fewer than a box's six faces.
      {"lightmap m 32 16\nlitbox 0 0 0 1 1 1 0xFF000000\n", "g:2: the light map has no tiles left"},
      {"lightmap m 30 16\n", "g:1: a light map is 1 to 1024 texels a side"},
      {"lightmap m 32 1\n", "g:1: a light map is 1 to 1024 texels a side"},
      {"lightmap m 32 16\nlightmap n 32 16\n", "g:2: a level has one light map"},
      {"lightmap m 32\n", "g:1: lightmap takes NAME SIZE TILE"},
      {"collision ramp\n", "g:1: collision takes OBJECT COLOUR"},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.text);
    std::vector<SampleGeometryPiece> none;
    SampleLightMapLayout ignored;
    EXPECT_FALSE(ParseSampleGeometry(b.text, "g", &none, &error, &ignored));
    EXPECT_NE(error.find(b.why), std::string::npos) << error;
  }
}

// A collision piece draws the very triangles of its object: the outpost's
// stairs' ramp, a wall of six faces whose top rises from 0 to 3 m; an object
// the collision does not have is refused.
TEST(SampleLightMapTest, ACollisionPieceDrawsItsObjectsOwnTriangles) {
  LevelCollisionSource collision;
  std::string error;
  ASSERT_TRUE(ReadSampleCollision(kOutpost, &collision, &error)) << error;
  std::vector<SampleGeometryPiece> pieces;
  ASSERT_TRUE(ParseSampleGeometry("collision ramp 0xFF808080\n", "g", &pieces, &error));
  ASSERT_TRUE(ResolveSampleCollisionPieces(collision, &pieces, &error)) << error;
  ASSERT_EQ(pieces[0].triangles.size(), 12u);
  EXPECT_EQ(pieces[0].triangles, SampleCollisionTriangles(collision, "ramp"));
  // The slope, as collision.mesh has it: two triangles whose corners rise
  // 0.75 m a metre from (20, 0) to (24, 3), 8 m wide about z = -16.
  int slope = 0;
  for (const std::array<float, 9>& t : pieces[0].triangles) {
    bool on = true;
    for (int v = 0; v < 3; ++v)
      on = on && std::fabs(t[3 * v + 1] - 0.75f * (t[3 * v] - 20.0f)) < 1e-4f && std::fabs(std::fabs(t[3 * v + 2] + 16.0f) - 4.0f) < 1e-4f;
    slope += on;
  }
  EXPECT_EQ(slope, 2);
  // The jeep is no part of the level's static collision: its metal body is
  // its own dynamic chassis.
  EXPECT_TRUE(SampleCollisionTriangles(collision, "jeep_body").empty());

  std::vector<SampleGeometryPiece> missing;
  ASSERT_TRUE(ParseSampleGeometry("collision tank 0xFF808080\n", "g", &missing, &error));
  EXPECT_FALSE(ResolveSampleCollisionPieces(collision, &missing, &error));
  EXPECT_NE(error.find("no triangles of 'tank'"), std::string::npos) << error;
}

// The outpost's light map: the ground on its first sixteen rows (in the
// open in full sun, in the farmhouse's shadow north of it in the ambient and
// sky light only), then the farmhouse's walls: their tops in full sun, the
// east wall's inner face partly in the south wall's shadow, the north
// wall's outside (facing away) out of the sun.
TEST(SampleLightMapTest, TheOutpostsGroundAndBunkerAreBakedWithTheirShadows) {
  SampleTexture baked;
  bool made = false;
  std::string error;
  ASSERT_TRUE(BakeLevelLightMap(kOutpost, &baked, &made, &error)) << error;
  ASSERT_TRUE(made);
  EXPECT_EQ(baked.name, "outpost_light");
  ASSERT_EQ(baked.width, 512u);
  SampleLightMapLayout layout;
  layout.name = baked.name;
  layout.size = 512;
  layout.tile = 16;
  const float up[3] = {0, 1, 0}, west[3] = {-1, 0, 0};
  // The ground (-100 to 100 both ways) over 512 x 256 texels: x along the
  // rows, z across them.
  auto ground = [&](float x, float z) {
    const auto tx = static_cast<uint32_t>((x + 100.0f) / 200.0f * 511.0f + 0.5f);
    const auto ty = static_cast<uint32_t>((z + 100.0f) / 200.0f * 255.0f + 0.5f);
    return baked.picture[size_t{ty} * 512 + tx] & 0xFFu;
  };
  EXPECT_EQ(ground(-50.0f, -50.0f), Grey(Facing(up)));
  EXPECT_EQ(ground(-50.0f, -50.0f), 255u) << "open ground in full sun is the measure";
  EXPECT_EQ(ground(2.0f, 13.0f), Grey(0.0f)) << "behind the farmhouse's north wall";
  // The farmhouse's tiles follow the ground's 512, six a box in the order
  // of collision.mesh: the north wall is the seventh box, its top (face 3)
  // on tile 512 + 6 x 6 + 3.
  constexpr uint32_t kFarmhouse = 512;
  for (uint32_t y = 0; y < 16; y += 5)
    for (uint32_t x = 0; x < 16; x += 5)
      EXPECT_EQ(TexelGrey(baked, layout, kFarmhouse + 6 * 6 + 3, x, y), Grey(Facing(up)));
  // The east wall is the ninth box, its inner (west) face on tile 512 +
  // 8 x 6: the south wall shades its low southern part, the sun reaches the
  // rest.
  int lit = 0, shaded = 0;
  for (uint32_t y = 0; y < 16; ++y) {
    for (uint32_t x = 0; x < 16; ++x) {
      const uint32_t grey = TexelGrey(baked, layout, kFarmhouse + 8 * 6, x, y);
      if (grey == Grey(Facing(west))) ++lit;
      else if (grey == Grey(0.0f)) ++shaded;
      else ADD_FAILURE() << "texel " << x << "," << y << " holds " << grey;
    }
  }
  EXPECT_GT(lit, 0);
  EXPECT_GT(shaded, 0);
  // The north wall's north face (face 5: +z) faces away.
  EXPECT_EQ(TexelGrey(baked, layout, kFarmhouse + 6 * 6 + 5, 8, 8), Grey(0.0f));
}

// A lit ground takes whole rows from the next free row, its coordinates
// spanning them half a texel inside; too many rows are refused.
TEST(SampleLightMapTest, ALitGroundTakesWholeRowsOfTiles) {
  std::vector<SampleGeometryPiece> pieces;
  SampleLightMapLayout layout;
  std::string error;
  ASSERT_TRUE(ParseSampleGeometry("lightmap m 64 16\nlitbox 0 0 0 1 1 1 0xFF000000\nlitground -1 -1 1 1 0 0xFF000000 2\n",
                                  "g", &pieces, &error, &layout))
      << error;
  ASSERT_EQ(pieces.size(), 2u);
  // The box took tiles 0 to 5 (rows 0 and 1): the ground starts on row 2.
  EXPECT_EQ(pieces[1].kind, SampleGeometryPiece::kLitGround);
  EXPECT_EQ(pieces[1].firstTile, 8u);
  EXPECT_EQ(pieces[1].tileRows, 2u);
  float uv[4];
  SampleLightMapRowCoordinates(layout, pieces[1].firstTile, pieces[1].tileRows, uv);
  EXPECT_FLOAT_EQ(uv[0], 0.5f / 64.0f);
  EXPECT_FLOAT_EQ(uv[1], 32.5f / 64.0f);
  EXPECT_FLOAT_EQ(uv[2], 63.5f / 64.0f);
  EXPECT_FLOAT_EQ(uv[3], 63.5f / 64.0f);
  std::vector<SampleGeometryPiece> none;
  EXPECT_FALSE(ParseSampleGeometry("lightmap m 64 16\nlitground -1 -1 1 1 0 0xFF000000 5\n", "g", &none, &error, &layout));
  EXPECT_NE(error.find("g:2: the light map has no tiles left"), std::string::npos) << error;
  EXPECT_FALSE(ParseSampleGeometry("litground -1 -1 1 1 0 0xFF000000 1\n", "g", &none, &error, &layout));
  EXPECT_NE(error.find("g:1: a litground needs a light map named before it"), std::string::npos) << error;
  // Baked: a ground in the open holds the sun from above on all its rows.
  std::vector<SampleGeometryPiece> open;
  ASSERT_TRUE(ParseSampleGeometry("lightmap m 64 16\nlitground -1 -1 1 1 0 0xFF000000 2\n", "g", &open, &error, &layout));
  const SampleTexture lit = BakeSampleLightMap(layout, open, {});
  const float up[3] = {0, 1, 0};
  EXPECT_EQ(lit.picture[0] & 0xFFu, Grey(Facing(up)));
  EXPECT_EQ(lit.picture[31 * 64 + 63] & 0xFFu, Grey(Facing(up)));
  EXPECT_EQ(lit.picture[32 * 64] & 0xFFu, Grey(0.0f)) << "rows no piece takes keep the ambient light";
}

}  // namespace
