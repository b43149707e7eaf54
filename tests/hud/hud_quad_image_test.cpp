// The HUD's quad images: the corners and packed coordinates of the three
// shapes, and the one shared buffer that outlives any single image.
#include "hud/hud_quad_image.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/text/crc_string.h"
#include "render/headless_renderer_fixture.h"
#include "render/render_surface.h"
#include "render/renderer.h"

namespace {

TEST(HUDQuadImageShapes, CornersAndCoordinatesOfTheFlatAndUprightQuads) {
  QuadImageVertex flat[4];
  QuadImageFlatCorners(1, 2, 3, 4, 0.0f, 0.25f, 1.0f, 0.5f, 0xFF112233u, 7.0f, flat);
  const float fx[4] = {1, 3, 3, 1}, fz[4] = {2, 2, 4, 4};
  // trunc(c x 2047.96875 - 0.5): 0, 511, 2047, 1023.
  const uint16_t fs[4] = {0, 2047, 2047, 0}, ft[4] = {511, 511, 1023, 1023};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(flat[i].point.x, fx[i]) << i;
    EXPECT_EQ(flat[i].point.y, 7.0f) << i;
    EXPECT_EQ(flat[i].point.z, fz[i]) << i;
    EXPECT_EQ(flat[i].s, fs[i]) << i;
    EXPECT_EQ(flat[i].t, ft[i]) << i;
    EXPECT_EQ(flat[i].colour, 0xFF112233u) << i;
  }
  QuadImageVertex upright[4];
  QuadImageUprightCorners(5, 1, 2, 3, 4, 0.0f, 0.25f, 1.0f, 0.5f, 0xFF112233u, upright);
  const float uy[4] = {1, 3, 3, 1}, uz[4] = {4, 4, 2, 2};
  const uint16_t us[4] = {0, 0, 2047, 2047}, ut[4] = {1023, 511, 511, 1023};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(upright[i].point.x, 5.0f) << i;
    EXPECT_EQ(upright[i].point.y, uy[i]) << i;
    EXPECT_EQ(upright[i].point.z, uz[i]) << i;
    EXPECT_EQ(upright[i].s, us[i]) << i;
    EXPECT_EQ(upright[i].t, ut[i]) << i;
  }
}

TEST(HUDQuadImageShapes, TheWedgeFadesFromItsCentreToTheRim) {
  QuadImageVertex v[3];
  QuadImageWedgeCorners(2.0f, 0.0f, 1.0f, 0x80FFFF00u, Vector3{10, 1, 20}, v);
  EXPECT_EQ(v[0].point.x, 10.0f);
  EXPECT_EQ(v[0].colour, 0x80FFFF00u);
  EXPECT_EQ(v[1].colour, 0x00FFFF00u);
  EXPECT_EQ(v[2].colour, 0x00FFFF00u);
  // Angle 0 points at -z; the rim points lie either side of it.
  EXPECT_FLOAT_EQ(v[1].point.x, 10.0f + 2.0f * std::sin(-0.5f));
  EXPECT_FLOAT_EQ(v[1].point.z, 20.0f - 2.0f * std::cos(-0.5f));
  EXPECT_FLOAT_EQ(v[2].point.x, 10.0f + 2.0f * std::sin(0.5f));
  EXPECT_EQ(v[1].point.y, 1.0f);
  const uint16_t s[3] = {0, 1023, 2047}, t[3] = {0, 2047, 1023};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(v[i].s, s[i]) << i;
    EXPECT_EQ(v[i].t, t[i]) << i;
  }
}

class HUDQuadImageTest : public ::testing::Test, protected HeadlessRendererFixture {
 protected:
  void SetUp() override {
    InstallRenderer();
    renderer_->InitStateCache();
    SetRenderer(renderer_.get());
    for (const char* name : {"WHITE", "HUD_GPS_FIRETEAM"}) {
      auto* texture = new CRenderSurface(CrcString(0, name));
      texture->width = texture->height = 16;
      renderer_->RegisterTexture(texture->NameHash(), texture);
      texture->Release();
    }
    device_.SetRecordCalls(true);
  }
  void TearDown() override {
    ReleaseHUDQuadBuffer();
    renderer_->ReleaseRegisteredTextures();
    renderer_->ReleaseLevelTextureSets();
    renderer_->ReleaseLevelStateCaches();
    RemoveRenderer();
  }
};

TEST_F(HUDQuadImageTest, ReleasingOneImageLeavesTheSharedBufferToTheOthers) {
  ASSERT_FALSE(HUDQuadBufferReady());
  CHUDQuadImage first, second, none;
  EXPECT_TRUE(first.SetTexture("WHITE"));
  EXPECT_TRUE(HUDQuadBufferReady());
  EXPECT_TRUE(second.SetTexture("HUD_GPS_FIRETEAM"));
  EXPECT_FALSE(none.SetTexture("NO_SUCH_TEXTURE"));
  // An empty or null name keeps the texture.
  EXPECT_TRUE(first.SetTexture(""));
  EXPECT_TRUE(first.SetTexture(nullptr));
  const uint32_t before = HUDQuadImageDraws();
  first.Release();
  first.Release();
  EXPECT_EQ(first.Texture(), nullptr);
  // The other image still draws through the buffer the first one shared.
  EXPECT_TRUE(HUDQuadBufferReady());
  EXPECT_TRUE(second.Draw(0, 0, 0, 1, 1, 0xFFFFFFFFu));
  EXPECT_TRUE(DrawQuadImageFlat(second, 0, 0, 1, 1, 0, 0, 1, 1, 0xFFFFFFFFu, 0));
  EXPECT_TRUE(DrawQuadImageUpright(second, 0, 0, 1, 1, 0, 0, 1, 1, 0xFFFFFFFFu, 0));
  EXPECT_TRUE(DrawQuadImageWedge(second, 1, 0, 0.86f, 0x80FFFF00u, Vector3{0, 0, 0}));
  EXPECT_EQ(HUDQuadImageDraws(), before + 4);
  // Without a texture nothing is drawn.
  EXPECT_FALSE(first.Draw(0, 0, 0, 1, 1, 0xFFFFFFFFu));
  EXPECT_FALSE(none.Draw(0, 0, 0, 1, 1, 0xFFFFFFFFu));
  // After the teardown's release (twice is harmless) a draw is refused
  // instead of writing through a buffer that is gone.
  ReleaseHUDQuadBuffer();
  ReleaseHUDQuadBuffer();
  EXPECT_FALSE(HUDQuadBufferReady());
  EXPECT_FALSE(second.Draw(0, 0, 0, 1, 1, 0xFFFFFFFFu));
  EXPECT_FALSE(DrawQuadImageWedge(second, 1, 0, 0.86f, 0x80FFFF00u, Vector3{0, 0, 0}));
  EXPECT_EQ(HUDQuadImageDraws(), before + 4);
  second.Release();
}

}  // namespace
