// The sample data's textures that sprites and decals draw: a particle's or a
// decal's coordinates address the whole picture, which a linear texture
// (addressed in texels) cannot give, so each of them is swizzled or block
// compressed; the decal atlas's bullet holes are round marks on clear
// texels, not filled squares.
#include "content/sample_textures.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/graphics/device_formats.h"
#include "game_test_paths.h"

namespace {

const SampleTexture* Find(const std::vector<SampleTexture>& textures, const std::string& name) {
  for (const SampleTexture& texture : textures)
    if (texture.name == name) return &texture;
  return nullptr;
}

uint32_t Alpha(const SampleTexture& texture, uint32_t x, uint32_t y) {
  return texture.picture[static_cast<size_t>(y) * texture.width + x] >> 24;
}

class SampleTexturesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(ReadSampleTextures(GAME_TEST_SOURCE_DIR "/data/textures", &textures_, &error)) << error;
  }
  std::vector<SampleTexture> textures_;
};

TEST_F(SampleTexturesTest, EveryTextureASpriteOrDecalDrawsIsAddressedAsAWhole) {
  std::set<std::string> names = {"decals_02"};
  std::ifstream in(GAME_TEST_SOURCE_DIR "/data/effects/particles.txt");
  ASSERT_TRUE(in.good());
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string key, name;
    if (words >> key >> name && key == "texture") names.insert(name);
  }
  ASSERT_GT(names.size(), 3u);
  for (const std::string& name : names) {
    const SampleTexture* texture = Find(textures_, name);
    ASSERT_NE(texture, nullptr) << name;
    EXPECT_FALSE(platform::IsLinearFormat(texture->format)) << name;
  }
}

TEST_F(SampleTexturesTest, TheAtlasHolesAreRoundDarkMarksOnClearTexels) {
  const SampleTexture* atlas = Find(textures_, "decals_02");
  ASSERT_NE(atlas, nullptr);
  ASSERT_EQ(atlas->width % 16, 0u);
  // The holes: four rows of four cells of 1/16 of the width each.
  const uint32_t cell = atlas->width / 16;
  for (uint32_t row = 0; row < 4; ++row) {
    for (uint32_t column = 0; column < 4; ++column) {
      const uint32_t x = column * cell, y = row * cell;
      SCOPED_TRACE(testing::Message() << "hole " << row << "," << column);
      // Clear at the cell's corners, opaque and dark in its middle.
      for (uint32_t cx : {x, x + cell - 1})
        for (uint32_t cy : {y, y + cell - 1}) EXPECT_EQ(Alpha(*atlas, cx, cy), 0u);
      const uint32_t middle = atlas->picture[static_cast<size_t>(y + cell / 2) * atlas->width + x + cell / 2];
      EXPECT_GE(middle >> 24, 240u);
      EXPECT_LT((middle >> 16) & 0xFF, 40u);
    }
  }
  // The strikes' grit: a soft round sprite, clear at its corners.
  const SampleTexture* grit = Find(textures_, "grit");
  ASSERT_NE(grit, nullptr);
  EXPECT_EQ(Alpha(*grit, 0, 0), 0u);
  EXPECT_EQ(Alpha(*grit, grit->width - 1, grit->height - 1), 0u);
  EXPECT_GT(Alpha(*grit, grit->width / 2, grit->height / 2), 64u);
}

}  // namespace
