// Images and the UI texture materials: sizes from the texture, the quad's
// coordinates, the shared cache and its clearing, and what is drawn.
#include "ui/ui_image.h"

#include "render/material.h"
#include "render/render_surface.h"
#include "ui/ui_texture_materials.h"
#include "ui/ui_widget_test_support.h"

namespace {

class UIImageTest : public UIWidgetTest {
 protected:
  // Each test starts with one 64 by 32 texture; the unequal sides show up a swap of width and
  // height.
  void SetUp() override {
    UIWidgetTest::SetUp();
    AddTexture("Test.Wide", 64, 32);
  }
  // The material cache is shared by the whole program, so it is emptied before the base fixture
  // goes; entries left behind would upset the counts of a later test.
  void TearDown() override {
    ClearUITextureMaterials();
    UIWidgetTest::TearDown();
  }
  // Registers a surface under the CRC of its name, the same hash that SetTexture and
  // GetUITextureMaterial are given. It has a size but no pixels, which is enough for these tests.
  void AddTexture(const char* name, int32_t width, int32_t height) {
    auto* texture = new CRenderSurface(CrcString(0, name));
    texture->width = width;
    texture->height = height;
    fonts_.Renderer().RegisterTexture(texture->NameHash(), texture);
    texture->Release();  // the registry holds it
  }
};

TEST_F(UIImageTest, TheImageTakesItsTexturesSizeUnlessItKeepsItsOwn) {
  CUIImage image;
  // A size unlike the texture's, so that the change to 64 by 32 can be seen.
  image.SetWidth(300.0f);
  image.SetHeight(200.0f);
  image.SetTexture(CrcString(0, "Test.Wide"));
  EXPECT_TRUE(image.HasTexture());
  EXPECT_EQ(image.GetWidth(), 64.0f);
  EXPECT_EQ(image.GetHeight(), 32.0f);

  CUIImage missing;
  missing.SetWidth(300.0f);
  missing.SetTexture(CrcString(0, "Test.Missing"));
  EXPECT_FALSE(missing.HasTexture());
  // A failed lookup sets the size to zero; the 300 set before does not survive.
  EXPECT_EQ(missing.GetWidth(), 0.0f);
  EXPECT_EQ(missing.GetHeight(), 0.0f);

  CUIImage stretched;
  // With this flag the widget keeps its 300 by 200, while the quad below still takes the texture's
  // 64.
  stretched.size_from_widget = 1;
  stretched.SetWidth(300.0f);
  stretched.SetHeight(200.0f);
  stretched.SetTexture(CrcString(0, "Test.Wide"));
  EXPECT_EQ(stretched.GetWidth(), 300.0f);
  EXPECT_EQ(stretched.Quad().width, 64.0f);

  // "none" is never looked up.
  CUIImage none;
  none.SetTexture(UINoneHash());
  EXPECT_FALSE(none.HasTexture());
}

TEST_F(UIImageTest, QuadCoordinatesAreSixteenBitFixedPoint) {
  struct Case {
    float c;
    int16_t stored;
  } cases[] = {{0.0f, 0}, {1.0f, 2047}, {0.5f, 1023}, {0.25f, 511}};
  // The stored values match c * 2047 with the fraction cut off: 0.5 gives 1023.5 and is stored as
  // 1023, 0.25 gives 511.75 and is stored as 511.
  for (const Case& c : cases) EXPECT_EQ(UITexCoord(c.c), c.stored) << c.c;
  CUIQuad quad;
  quad.width = 64.0f;
  quad.height = 32.0f;
  quad.colour = 0x80112233u;
  // The rectangle is left, top, right, bottom: 0.25 and 1.0 become the u values 511 and 2047, 0.0
  // and 0.5 the v values 0 and 1023.
  quad.texture_rect[0] = 0.25f;
  quad.texture_rect[1] = 0.0f;
  quad.texture_rect[2] = 1.0f;
  quad.texture_rect[3] = 0.5f;
  UIQuadVertex v[4];
  quad.BuildVertices(v);
  // The corners run round the quad from the origin: along the width, down the height, and back.
  // The uvs below must keep the same order or the picture is twisted.
  const float positions[4][2] = {{0, 0}, {64, 0}, {64, 32}, {0, 32}};
  const int16_t uvs[4][2] = {{511, 0}, {2047, 0}, {2047, 1023}, {511, 1023}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(v[i].x, positions[i][0]);
    EXPECT_EQ(v[i].y, positions[i][1]);
    EXPECT_EQ(v[i].u, uvs[i][0]);
    EXPECT_EQ(v[i].v, uvs[i][1]);
    EXPECT_EQ(v[i].colour, 0x80112233u);
  }
}

TEST_F(UIImageTest, ImagesOfOneTextureShareOneCachedMaterial) {
  const uint32_t wide = CrcString(0, "Test.Wide");
  CUITextureMaterial* first = GetUITextureMaterial(wide);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(GetUITextureMaterial(wide), first);
  EXPECT_EQ(first->texture_width, 64);
  ASSERT_NE(first->materials[0], nullptr);
  ASSERT_NE(first->materials[1], nullptr);
  EXPECT_EQ(first->materials[0]->NameHash(), CrcString(0, "Material"));
  EXPECT_EQ(first->materials[0]->textureSets[0], first->texture_set);
  EXPECT_EQ(UITextureMaterialCount(), 1);
  ClearUITextureMaterials();
  EXPECT_EQ(UITextureMaterialCount(), 0);
  CUITextureMaterial* second = GetUITextureMaterial(wide);
  ASSERT_NE(second, nullptr);
  // A new entry may land at the old address, so the count is checked and not the pointer.
  EXPECT_EQ(UITextureMaterialCount(), 1);

  // A failure is not cached: once the texture exists it is found.
  const uint32_t later = CrcString(0, "Test.Later");
  EXPECT_EQ(GetUITextureMaterial(later), nullptr);
  // Asking twice shows that the first failure left no entry that would answer the second call; the
  // count stays at the one for Test.Wide.
  EXPECT_EQ(GetUITextureMaterial(later), nullptr);
  EXPECT_EQ(UITextureMaterialCount(), 1);
  AddTexture("Test.Later", 16, 16);
  EXPECT_NE(GetUITextureMaterial(later), nullptr);

  // With a default texture a missing name gets the default's picture.
  AddTexture("Test.Default", 8, 4);
  fonts_.Renderer().SetDefaultTexture(CrcString(0, "Test.Default"));
  CUIImage image;
  image.SetTexture(CrcString(0, "Test.Missing"));
  EXPECT_TRUE(image.HasTexture());
  EXPECT_EQ(image.GetWidth(), 8.0f);
  fonts_.Renderer().SetDefaultTexture(0);
}

TEST_F(UIImageTest, DrawingKeepsTheMaterialsStageValueAndSkipsEmptyStretches) {
  CUIImage image;
  image.SetTexture(CrcString(0, "Test.Wide"));
  CUITextureMaterial* material = image.Quad().material;
  ASSERT_NE(material, nullptr);
  // The material is shared by the images of its texture, so a draw with the quad's own 0.25 must
  // leave 0.75 behind for the others.
  material->stage_value = 0.75f;
  image.Quad().stage_value = 0.25f;
  CUIDrawContext context;
  fonts_.StartRecording();
  image.DrawSelf(&context, *Mat4Identity());
  EXPECT_EQ(fonts_.Draws().size(), 1u);
  EXPECT_EQ(material->stage_value, 0.75f);
  // Nothing without a context, and a screen-scaled quad without area is
  // not stretched or drawn.
  fonts_.StartRecording();
  image.DrawSelf(nullptr, *Mat4Identity());
  image.screen_scaled = 1;
  image.Quad().width = 0.0f;
  image.DrawSelf(&context, *Mat4Identity());
  EXPECT_TRUE(fonts_.Draws().empty());
  // The colour reaches the quad.
  image.SetColour(0x40FFFFFFu);
  EXPECT_EQ(image.Quad().colour, 0x40FFFFFFu);
  // Only the top byte is replaced: 0x40FFFFFF becomes 0x10FFFFFF and the colour bits stay.
  image.SetAlpha(0x10);
  EXPECT_EQ(image.Quad().colour, 0x10FFFFFFu);
}

}  // namespace
