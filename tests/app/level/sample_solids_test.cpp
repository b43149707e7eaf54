// What stands in a level is described once, in its collision source, and
// drawn from there: a wall of the collision source is a turned box along
// its segment (sloped when its ends differ), every box and wall is kept as a
// solid of its object, and a "litsolids" piece of the geometry draws an
// object's solids under the light map, each face on its own tile after the
// tiles of the other lit pieces. A skinned body's faces show the rectangles
// of the texture their lines name.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "content/level_collision_source.h"
#include "content/sample_geometry.h"
#include "content/sample_light_map.h"

namespace {

LevelCollisionSource Collision(const std::string& text) {
  LevelCollisionSource out;
  std::string error;
  EXPECT_TRUE(ParseLevelCollisionSource(text, "c", &out, &error)) << error;
  return out;
}

TEST(SampleSolidsTest, AWallIsATurnedBoxAlongItsSegmentWithItsFacesOutward) {
  // A wall from (0, 0) to (0, 4) (along +z), 0.4 thick, 1 high at its start
  // and 3 at its end.
  const LevelCollisionSource c = Collision("object w\nwall 0 0 0 4 0.4 0 1 0 3\n");
  ASSERT_EQ(c.solids.size(), 1u);
  const LevelCollisionSolid& wall = c.solids[0];
  EXPECT_EQ(c.objectNames[0][wall.object], "w");
  // The start's foot on the -x side (across is +z turned a quarter to -x),
  // the end's top on the +x side.
  EXPECT_FLOAT_EQ(wall.corners[0][0], 0.2f);
  EXPECT_FLOAT_EQ(wall.corners[0][2], 0.0f);
  EXPECT_FLOAT_EQ(wall.corners[7][0], -0.2f);
  EXPECT_FLOAT_EQ(wall.corners[7][1], 3.0f);
  EXPECT_FLOAT_EQ(wall.corners[7][2], 4.0f);
  EXPECT_FLOAT_EQ(wall.corners[2][1], 1.0f);
  // Twelve triangles, each facing away from the solid's middle.
  const std::vector<std::array<float, 9>> triangles = SampleCollisionTriangles(c, "w");
  ASSERT_EQ(triangles.size(), 12u);
  float middle[3] = {0, 0, 0};
  for (const auto& corner : wall.corners)
    for (int k = 0; k < 3; ++k) middle[k] += corner[k] / 8.0f;
  for (const auto& t : triangles) {
    const float a[3] = {t[3] - t[0], t[4] - t[1], t[5] - t[2]};
    const float b[3] = {t[6] - t[0], t[7] - t[1], t[8] - t[2]};
    const float n[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    float out = 0.0f;
    for (int k = 0; k < 3; ++k) out += n[k] * ((t[k] + t[3 + k] + t[6 + k]) / 3.0f - middle[k]);
    EXPECT_GT(out, 0.0f);
  }
  // A box is kept as a solid too, its corners its own.
  const LevelCollisionSource b = Collision("object b\nbox 1 2 3 4 5 6\n");
  ASSERT_EQ(b.solids.size(), 1u);
  EXPECT_FLOAT_EQ(b.solids[0].corners[0][0], 1.0f);
  EXPECT_FLOAT_EQ(b.solids[0].corners[7][2], 6.0f);

  const struct {
    const char* text;
    const char* why;
  } bad[] = {
      {"wall 0 0 0 4 0 0 1\n", "a thickness above 0"},
      {"wall 0 0 0 4 0.4 2 1\n", "bottom below its top"},
      {"wall 1 1 1 1 0.4 0 1\n", "between two different points"},
      {"wall 0 0 0 4 0.4 0 1 2\n", "wall needs X0 Z0 X1 Z1 THICK Y0 Y1 [Y2 Y3]"},
      {"wall 0 0 0 4 0.4 0 x\n", "wall needs X0 Z0 X1 Z1 THICK Y0 Y1 [Y2 Y3]"},
  };
  for (const auto& c2 : bad) {
    LevelCollisionSource none;
    std::string error;
    EXPECT_FALSE(ParseLevelCollisionSource(c2.text, "c", &none, &error)) << c2.text;
    EXPECT_NE(error.find(c2.why), std::string::npos) << error;
  }
}

TEST(SampleSolidsTest, LitSolidsDrawAnObjectsSolidsOnTilesAfterTheOtherLitPieces) {
  const LevelCollisionSource c =
      Collision("object ground\ngrid -4 -4 4 4 0 1\nobject walls\nbox 0 0 0 1 2 1\nwall 2 0 2 3 0.2 0 1\n");
  std::vector<SampleGeometryPiece> pieces;
  SampleLightMapLayout layout;
  std::string error;
  ASSERT_TRUE(ParseSampleGeometry("lightmap m 64 8\nlitsolids walls 0xFF808080\nlitbox 0 0 0 1 1 1 0xFF808080\n", "g",
                                  &pieces, &error, &layout))
      << error;
  ASSERT_EQ(layout.used, 6u);  // the lit box's tiles, handed out as the source is read
  ASSERT_TRUE(ResolveSampleCollisionPieces(c, &pieces, &error, &layout)) << error;
  ASSERT_EQ(pieces[0].solids.size(), 2u);
  EXPECT_EQ(pieces[0].firstTile, 6u);
  EXPECT_EQ(layout.used, 18u);
  // Each solid's face lies on its own tile, lit by the bake: the sunlit top
  // of the box brighter than its face turned away from the sun.
  const SampleTexture baked = BakeSampleLightMap(layout, pieces, SampleCollisionTriangles(c, std::string()));
  auto tileGrey = [&](uint32_t tile) {
    const uint32_t row = layout.TilesPerRow();
    const uint32_t x = (tile % row) * layout.tile + layout.tile / 2, y = (tile / row) * layout.tile + layout.tile / 2;
    return baked.picture[y * layout.size + x] & 0xFFu;
  };
  float corners[4][3], normal[3];
  SampleSolidFace(pieces[0].solids[0], 3, corners, normal);  // the box's top
  EXPECT_FLOAT_EQ(normal[1], 1.0f);
  uint32_t darkest = 255;
  for (int f = 0; f < 6; ++f) darkest = std::min(darkest, tileGrey(6 + static_cast<uint32_t>(f)));
  EXPECT_GT(tileGrey(6 + 3), darkest);

  const struct {
    const char* text;
    const char* why;
  } bad[] = {
      {"litsolids walls 0xFF808080\n", "g:1: litsolids needs a light map named before it"},
      {"lightmap m 64 8\nlitsolids walls\n", "g:2: litsolids takes OBJECT COLOUR"},
  };
  for (const auto& b : bad) {
    std::vector<SampleGeometryPiece> none;
    EXPECT_FALSE(ParseSampleGeometry(b.text, "g", &none, &error)) << b.text;
    EXPECT_NE(error.find(b.why), std::string::npos) << error;
  }
  // An object without solids, and more solids than the light map's tiles.
  for (const auto& [text, why] : {std::pair{"lightmap m 64 8\nlitsolids tank 0xFF808080\n", "no boxes or walls of 'tank'"},
                                  std::pair{"lightmap m 16 8\nlitsolids walls 0xFF808080\n", "no tiles left"}}) {
    std::vector<SampleGeometryPiece> resolved;
    SampleLightMapLayout small;
    ASSERT_TRUE(ParseSampleGeometry(text, "g", &resolved, &error, &small)) << error;
    EXPECT_FALSE(ResolveSampleCollisionPieces(c, &resolved, &error, &small));
    EXPECT_NE(error.find(why), std::string::npos) << error;
  }
}

TEST(SampleSolidsTest, ABodySegmentsFacesShowTheRectanglesTheyName) {
  std::vector<SampleGeometryPiece> pieces;
  std::string error;
  ASSERT_TRUE(ParseSampleGeometry("skinsegments 0xFFFFFFFF 4 0 0 0 1 2 1 uv 0 0 0.5 0.5 front 0.5 0.5 1 1 "
                                  "left 0.25 0.75 0.5 1\n",
                                  "g", &pieces, &error))
      << error;
  ASSERT_EQ(pieces.size(), 1u);
  const SampleGeometryPiece::Segment& s = pieces[0].segments[0];
  EXPECT_EQ(s.bone, 4u);
  // Faces -x, +x, -y, +y, -z, +z: "left" is the body's own left, +x.
  const std::array<float, 4> all = {0, 0, 0.5f, 0.5f};
  EXPECT_EQ(s.faces[0], all);
  EXPECT_EQ(s.faces[1], (std::array<float, 4>{0.25f, 0.75f, 0.5f, 1}));
  EXPECT_EQ(s.faces[4], all);
  EXPECT_EQ(s.faces[5], (std::array<float, 4>{0.5f, 0.5f, 1, 1}));
  for (const char* bad : {"skinsegments 0xFFFFFFFF 4 0 0 0 1 2 1 front 0 0 1\n",
                          "skinsegments 0xFFFFFFFF 4 0 0 0 1 2 1 uv 0 0 1 x\n"}) {
    std::vector<SampleGeometryPiece> none;
    EXPECT_FALSE(ParseSampleGeometry(bad, "g", &none, &error)) << bad;
  }
}

}  // namespace
