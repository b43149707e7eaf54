// The sample level's textures and the renderer's 2-D surface draws after the
// real start of "outpost": each texture format family on a quad, a face of
// the normaliser cube and a render-to-texture copy; the screen quad, filled
// rectangles, a region of a surface and the copy at half alpha. Pictures on
// the OpenGL backend match their golden images; the calls on the recording
// device (clears, draws and locked writes) match their golden logs.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/math/matrix_ops.h"
#include "core/text/crc_string.h"
#include "platform/graphics/device_formats.h"
#include "render/material_kinds.h"
#include "render/render_primitive.h"
#include "render/render_surface.h"
#include "render/state_tables.h"
#include "render_golden_fixture.h"

namespace {

// The level's textures: every format family the sample data encodes (the
// renderer's rectangle draws address their source in texels, as render
// targets are; these are drawn with coordinates 0 to 1).
constexpr const char* kTextures[] = {"ground_sand", "ground_light", "crate_wood", "default",
                                     "plate_r5g6b5", "tarp_a4r4g4b4", "rubble_dxt1", "glass_dxt3",
                                     "smoke_dxt5", "decal_p8",      "shade_l8",    "mask_a8"};

// A quad of the texture drawn with a fixed-function test material (the
// texture times the vertex colour, blended by its alpha) at once. A cube is
// drawn by its +X face.
void TexturedQuad(CTexture* texture, float x, float y, float w, float h, bool cube = false) {
  CConsoleRenderer& r = StartedRenderer();
  using namespace render_state;
  using namespace stage_state;
  static constexpr StatePair kRender[] = {
      {kCullMode, 0}, {kDepthTest, 0}, {kDepthWrite, 0}, {kAlphaBlend, 1}, {kFog, 0}, {0, 0}};
  static constexpr StatePair kStage[] = {{kColourOperation, 4}, {kColourArgument1, 2}, {kColourArgument2, 1},
                                         {kAlphaOperation, 4},  {kAlphaArgument1, 2},  {kAlphaArgument2, 1},
                                         {0, 0}};
  DeviceCustomMaterial* material = r.CreateCustomMaterial(kRender, kStage, nullptr, nullptr, nullptr);
  ASSERT_NE(material, nullptr);
  const TextureSet* set = r.FindTextureSet3(texture, nullptr, nullptr, nullptr);
  for (const TextureSet*& s : material->textureSets) s = set;
  auto* primitive = new CRenderPrimitive;
  primitive->formatWord = cube ? 0x1111u : 0x111u;  // screen position, diffuse, one set of 2 or 3
  primitive->type = CRenderPrimitive::kTriangleStrip;
  primitive->SetVertexCount(4);
  RenderItem item;
  ASSERT_TRUE(primitive->Lock(CRenderPrimitive::kLockNew, &item));
  // Linear textures are addressed in texels, swizzled ones from 0 to 1.
  platform::TextureDesc desc;
  const bool linear = platform::GraphicsDevice().GetTextureDesc(texture->DeviceTexture(), &desc) &&
                      platform::IsLinearFormat(desc.format);
  const float su = linear ? static_cast<float>(texture->width) : 1.0f;
  const float sv = linear ? static_cast<float>(texture->height) : 1.0f;
  const float corners[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
  for (uint32_t v = 0; v < 4; ++v) {
    const float xyzw[4] = {x + w * corners[v][0], y + h * corners[v][1], 0.0f, 1.0f};
    const uint32_t colour = 0xFFFFFFFFu;
    const float uvw[3] = {cube ? 1.0f : corners[v][0] * su, cube ? 1.0f - 2.0f * corners[v][1] : corners[v][1] * sv,
                          1.0f - 2.0f * corners[v][0]};
    const VertexCursor& p = item.cursors[RenderItem::kPosition];
    const VertexCursor& d = item.cursors[RenderItem::kDiffuse];
    const VertexCursor& t = item.cursors[RenderItem::kTexture0];
    std::memcpy(p.address + v * p.stride, xyzw, p.size < 16 ? p.size : 16);
    std::memcpy(d.address + v * d.stride, &colour, 4);
    std::memcpy(t.address + v * t.stride, uvw, t.size < 12 ? t.size : 12);
  }
  primitive->Unlock();
  r.DrawPrimitive(*primitive, material);
  primitive->Release();
  material->Release();
}

// A 4 x 4 grid of 150 x 110 cells: the twelve textures, the normaliser
// cube's +X face, and the back buffer copied into the blur surface and drawn
// back as a rectangle.
void LevelTexturesScene() {
  CConsoleRenderer& r = StartedRenderer();
  // The quads go through an identity world, whatever the level drew last.
  r.PushMatrixConstants(Mat4Identity(), 1);
  auto cell = [](int i, float* x, float* y) {
    *x = 10.0f + 157.0f * static_cast<float>(i % 4);
    *y = 10.0f + 117.0f * static_cast<float>(i / 4);
  };
  int i = 0;
  for (const char* name : kTextures) {
    CTexture* texture = r.LookupTexture(CrcString(0, name));
    ASSERT_NE(texture, nullptr) << name;
    float x, y;
    cell(i++, &x, &y);
    TexturedQuad(texture, x, y, 150, 110);
  }
  float x, y;
  cell(i++, &x, &y);
  TexturedQuad(r.NormalizerCube(), x, y, 150, 110, true);
  r.CopySurface(r.GetBackBuffer(), r.GetBlurTexture(), 1.0f, 0);
  cell(i++, &x, &y);
  r.DrawSurfaceRect(r.GetBlurTexture(), r.GetBackBuffer(), x, y, 150, 110, 1.0f, 0);
}

// The screen quad, filled rectangles, a region of a texture and the blur
// copy of the picture drawn back at alpha 0.5 (the copy blocks do not blend:
// the alpha goes into the target's alpha).
void SurfaceDrawsScene() {
  CConsoleRenderer& r = StartedRenderer();
  r.PushMatrixConstants(Mat4Identity(), 1);
  CRenderSurface* back = r.GetBackBuffer();
  const uint32_t colours[3] = {0xFFC03030u, 0xFF30C030u, 0xFF3030C0u};
  for (int i = 0; i < 3; ++i)
    r.DrawScreenQuad(20.0f + 200.0f * static_cast<float>(i), 20, 180, 200, &colours[i]);
  r.FillRect(back, 0xFFFFFFFFu, 0.05f, 0.55f, 250, 80, 1.0f, 0);
  r.FillRect(back, 0xFFFFC000u, 0.10f, 0.62f, 250, 80, 0.5f, 0);
  auto* crate = static_cast<CRenderSurface*>(r.LookupTexture(CrcStringConst("crate_wood")));
  ASSERT_NE(crate, nullptr);
  r.DrawSurfaceRegion(crate, back, 0.25f, 0.25f, 0.75f, 0.75f, 360, 260, 200, 200, 1.0f, 0);
  // The picture so far, copied, then drawn shifted at half alpha.
  r.CopySurface(back, r.GetBlurTexture(), 1.0f, 0);
  r.DrawSurfaceRect(r.GetBlurTexture(), back, 100, 120, 320, 240, 0.5f, 0);
}

class GlGoldenSurfaceDrawsTest : public GlGoldenRenderFixture {};

TEST_F(GlGoldenSurfaceDrawsTest, EachTextureFormatTheNormaliserCubeAndARenderToTextureCopy) {
  StartUp();
  EnterGame("outpost");
  const std::vector<uint32_t> frame = Picture(0xFF404040u, LevelTexturesScene);
  // Every cell shows something over the grey clear.
  for (int i = 0; i < 14; ++i) {
    const uint32_t x = 10 + 157 * (i % 4), y = 10 + 117 * (i / 4);
    EXPECT_GT(Differing(frame, x, y, x + 150, y + 110, 0x404040u), 1000u) << "cell " << i;
  }
  EXPECT_TRUE(platform::MatchesGolden("level_textures", frame, 640, 480));
}

TEST_F(GlGoldenSurfaceDrawsTest, ScreenQuadFillsARegionAndTheCopyAtHalfAlpha) {
  StartUp();
  EnterGame("outpost");
  const std::vector<uint32_t> frame = Picture(0xFF000000u, SurfaceDrawsScene);
  EXPECT_EQ(At(frame, 30, 30), 0xFFC03030u);
  // The filled rectangles in their colours (the first under the copy).
  EXPECT_EQ(At(frame, 40, 300), 0xFFFFFFFFu);
  EXPECT_EQ(At(frame, 300, 360), 0xFFFFC000u);
  EXPECT_EQ(At(frame, 590, 210), 0xFF3030C0u);
  EXPECT_GT(Differing(frame, 360, 370, 560, 460, 0), 10000u) << "the crate's region";
  EXPECT_TRUE(platform::MatchesGolden("surface_draws", frame, 640, 480));
}

class GoldenLogSurfaceDrawsTest : public GoldenLogRenderFixture {};

TEST_F(GoldenLogSurfaceDrawsTest, EachTextureFormatTheNormaliserCubeAndARenderToTextureCopy) {
  StartUp();
  EnterGame("outpost");
  EXPECT_TRUE(platform::MatchesGoldenLog("level_textures", Calls(0xFF404040u, LevelTexturesScene)));
}

TEST_F(GoldenLogSurfaceDrawsTest, ScreenQuadFillsARegionAndTheCopyAtHalfAlpha) {
  StartUp();
  EnterGame("outpost");
  EXPECT_TRUE(platform::MatchesGoldenLog("surface_draws", Calls(0xFF000000u, SurfaceDrawsScene)));
}

}  // namespace
