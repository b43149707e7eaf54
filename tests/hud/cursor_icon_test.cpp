// Cursor icons: one counted object per texture through the cache, the
// material names continuing the texture's hash, the plain material for a
// texture the renderer lacks, and the GPS atlas taking its slots from the
// same cache.
#include "hud/cursor_icon.h"

#include <gtest/gtest.h>


#include "core/text/crc_string.h"
#include "hud/gps_map.h"
#include "render/headless_renderer_fixture.h"
#include "render/material.h"
#include "render/render_surface.h"
#include "render/renderer.h"

namespace {

class CursorIconTest : public ::testing::Test, protected HeadlessRendererFixture {
 protected:
  void SetUp() override {
    InstallRenderer();
    renderer_->InitStateCache();
    renderer_->SetFallbackTexture(CrcStringConst("default"));
    SetRenderer(renderer_.get());
    for (const char* name : {"HUD_GPS_CCP", "HUD_GPS_FIRETEAM", "default"}) {
      auto* texture = new CRenderSurface(CrcStringConst(name));
      texture->width = 32;
      texture->height = 16;
      renderer_->RegisterTexture(texture->NameHash(), texture);
      texture->Release();
    }
    ASSERT_EQ(CCursorIcon::CacheCount(), 0);
  }
  void TearDown() override {
    EXPECT_EQ(CCursorIcon::CacheCount(), 0);
    renderer_->ReleaseRegisteredTextures();
    renderer_->ReleaseLevelTextureSets();
    renderer_->ReleaseLevelStateCaches();
    RemoveRenderer();
  }
};

TEST_F(CursorIconTest, OneTextureSharesOneCountedIconUntilItsLastRelease) {
  const uint32_t hash = CrcStringConst("HUD_GPS_CCP");
  CCursorIcon* first = CCursorIcon::Get(hash);
  CCursorIcon* second = CCursorIcon::Get(hash);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, second);
  EXPECT_EQ(first->RefCount(), 2);
  EXPECT_EQ(CCursorIcon::CacheCount(), 1);
  CCursorIcon* other = CCursorIcon::Get(CrcStringConst("HUD_GPS_FIRETEAM"));
  EXPECT_NE(other, first);
  EXPECT_EQ(CCursorIcon::CacheCount(), 2);
  ReleaseCursorIcon(second);
  EXPECT_EQ(second, nullptr);
  EXPECT_EQ(first->RefCount(), 1);
  EXPECT_EQ(CCursorIcon::CacheCount(), 2);
  first->Release();
  EXPECT_EQ(CCursorIcon::CacheCount(), 1);
  // The next request builds a fresh icon with a count of 1.
  CCursorIcon* again = CCursorIcon::Get(hash);
  EXPECT_EQ(again->RefCount(), 1);
  EXPECT_EQ(CCursorIcon::CacheCount(), 2);
  ReleaseCursorIcon(again);
  ReleaseCursorIcon(other);
}

TEST_F(CursorIconTest, MaterialsAndSizesFollowTheTexture) {
  struct Case {
    const char* name;
    bool found;
  };
  for (const Case& c : {Case{"HUD_GPS_CCP", true}, Case{"HUD_GPS_FIRETEAM", true}, Case{"HUD_NO_SUCH", false}}) {
    const uint32_t hash = CrcString(0, c.name);
    CCursorIcon* icon = CCursorIcon::Get(hash);
    ASSERT_NE(icon, nullptr) << c.name;
    // The material's name continues the texture name's hash.
    const std::string named = std::string(c.name) + " cursor icon material";
    EXPECT_EQ(CCursorIcon::MaterialNameHash(hash), CrcString(0, named.c_str())) << c.name;
    ASSERT_NE(icon->Material(), nullptr) << c.name;
    EXPECT_EQ(icon->Material()->NameHash(), CCursorIcon::MaterialNameHash(hash)) << c.name;
    // A missing texture is not replaced by the renderer's default one.
    EXPECT_EQ(icon->Width(), c.found ? 32 : 0) << c.name;
    EXPECT_EQ(icon->Height(), c.found ? 16 : 0) << c.name;
    EXPECT_EQ(icon->SecondMaterial() != nullptr, c.found) << c.name;
    if (c.found) {
      EXPECT_NE(icon->SecondMaterial(), icon->Material());
      for (const TextureSet* set : icon->Material()->textureSets) EXPECT_NE(set, nullptr) << c.name;
    }
    icon->Release();
  }
  EXPECT_EQ(CCursorIcon::MaterialNameHash(0x2DC9D5F0u), 0xE0A873E5u);
  EXPECT_EQ(CrcStringConst("HUD_GPS_CCP"), 0x2DC9D5F0u);
}

TEST_F(CursorIconTest, TheGPSAtlasTakesItsSlotsFromTheCacheAndGivesThemBackOnce) {
  const uint32_t fire_team = 3;  // "HUD_GPS_FIRETEAM"
  ASSERT_STREQ(GPSIconName(fire_team), "HUD_GPS_FIRETEAM");
  CCursorIcon* held = CCursorIcon::Get(CrcStringConst("HUD_GPS_FIRETEAM"));
  ASSERT_TRUE(LoadGPSMapIcons());
  ASSERT_TRUE(LoadGPSMapIcons());
  EXPECT_EQ(GPSMapIcon(fire_team), held);
  EXPECT_EQ(held->RefCount(), 2);
  EXPECT_TRUE(GPSMapIconLoaded(fire_team));
  // A slot whose texture the renderer lacks holds an icon with nothing to show.
  EXPECT_FALSE(GPSMapIconLoaded(1));
  EXPECT_GT(CCursorIcon::CacheCount(), 2);
  ReleaseGPSMapIcons();
  EXPECT_EQ(held->RefCount(), 2);
  ReleaseGPSMapIcons();
  EXPECT_EQ(held->RefCount(), 1);
  EXPECT_EQ(CCursorIcon::CacheCount(), 1);
  // A release below zero gives nothing back again.
  ReleaseGPSMapIcons();
  EXPECT_EQ(held->RefCount(), 1);
  EXPECT_EQ(GPSMapIconUses(), 0);
  ReleaseCursorIcon(held);
}

}  // namespace
