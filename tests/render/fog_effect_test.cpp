#include "render/fog_effect.h"

#include <gtest/gtest.h>

#include <limits>

#include "headless_renderer_fixture.h"

namespace {

TEST(FogDensityTable, TexelsOfTheTable) {
  struct Case {
    uint32_t x, y;
    uint8_t value;
  };
  // d = 256 x + y below 512 is clear; from there the opacity rises as the
  // 2.5th power of the depth left to the far end.
  const Case cases[] = {{0, 0, 0},     {0, 255, 0},   {1, 0, 0},     {1, 255, 0},   {2, 0, 0},
                        {2, 255, 0},   {64, 0, 8},    {128, 0, 44},  {192, 0, 123}, {255, 0, 253},
                        {255, 254, 255}, {255, 255, 255}};
  for (const Case& c : cases) EXPECT_EQ(FogDensityTexel(c.x, c.y), c.value) << c.x << ", " << c.y;
  // Every texel with x of 0 or 1 is clear, and the table never falls along d.
  for (uint32_t y = 0; y < 256; ++y) {
    EXPECT_EQ(FogDensityTexel(0, y), 0) << y;
    EXPECT_EQ(FogDensityTexel(1, y), 0) << y;
  }
  uint8_t last = 0;
  for (uint32_t d = 0; d < 65536; ++d) {
    const uint8_t v = FogDensityTexel(d / 256, d % 256);
    ASSERT_GE(v, last) << d;
    last = v;
  }
}

class FogEffectTest : public ::testing::Test, public HeadlessRendererFixture {
 protected:
  void SetUp() override {
    InstallRenderer();
    renderer_->InitStateCache();
    SetRenderer(renderer_.get());
    DeviceFogEffect& fog = DeviceFogEffect::Get();
    kept_ = fog;
    fog.active = 0;
    fog.alpha = 0xFF;
    fog.Release();
  }
  void TearDown() override {
    DeviceFogEffect& fog = DeviceFogEffect::Get();
    fog.Release();
    fog.active = kept_.active;
    fog.alpha = kept_.alpha;
    RemoveRenderer();
  }
  struct Kept {
    uint8_t active = 0, alpha = 0;
    Kept& operator=(const DeviceFogEffect& fog) {
      active = fog.active;
      alpha = fog.alpha;
      return *this;
    }
  } kept_;
};

// An inactive fog draws nothing; a fade to 0.6 of full opacity over a
// second ramps from clear at the fade's own pace and holds at its end; a
// fade out ends it.
TEST_F(FogEffectTest, TheFogFadesToItsLevelAndOutAgain) {
  DeviceFogEffect& fog = DeviceFogEffect::Get();
  const uint32_t draws = fog.draws;
  fog.Draw(0.1f);
  EXPECT_EQ(fog.active, 0);
  EXPECT_EQ(fog.draws, draws);

  fog.FadeTo(0.6f * 255.0f, 1.0f);
  EXPECT_EQ(fog.alpha, 0) << "a fog not shown starts clear";
  struct Step {
    float dt;
    uint8_t alpha;
    uint8_t active;
  };
  const Step ramp[] = {{0.25f, 38, 1}, {0.25f, 76, 1}, {0.5f, 153, 1}, {0.5f, 153, 1}};
  for (const Step& s : ramp) {
    fog.Draw(s.dt);
    EXPECT_EQ(fog.alpha, s.alpha);
    EXPECT_EQ(fog.active, s.active);
  }
  // The table was filled at the first draw, texel for texel.
  ASSERT_EQ(fog.Table().size(), 256u * 256u);
  EXPECT_EQ(fog.table_dirty, 0);
  EXPECT_EQ(fog.Table()[0 * 256 + 128], 44);
  EXPECT_EQ(fog.Table()[255 * 256 + 255], 255);
  EXPECT_EQ(fog.Colour(), 0x99808080u);

  fog.FadeOut(0.5f);
  fog.Draw(0.25f);
  EXPECT_EQ(fog.alpha, 76);
  fog.Draw(0.25f);
  EXPECT_EQ(fog.alpha, 0);
  EXPECT_EQ(fog.active, 0);
  // A target out of range or not a number is held to 0..255.
  fog.FadeTo(1.0e9f, 0.0f);
  fog.Draw(0.0f);
  EXPECT_EQ(fog.alpha, 255);
  fog.FadeTo(std::numeric_limits<float>::quiet_NaN(), 0.0f);
  fog.Draw(0.0f);
  EXPECT_EQ(fog.alpha, 0);
}

// A level's end lets go of the surface over the table (an object of the
// level's heap) and keeps the table: the next level's first draw lays a new
// surface over the same table.
TEST_F(FogEffectTest, ALevelsEndKeepsTheTableAndTheNextDrawMakesItsSurfaceAgain) {
  DeviceFogEffect& fog = DeviceFogEffect::Get();
  fog.FadeTo(255.0f, 1.0f);
  fog.Draw(0.0f);
  ASSERT_EQ(fog.table_dirty, 0);
  const uint8_t* table = fog.Table().data();
  ASSERT_NE(table, nullptr);
  fog.Release();
  EXPECT_EQ(fog.Material(), nullptr);
  EXPECT_EQ(fog.table_dirty, 1) << "the surface is made again at the next draw";
  EXPECT_EQ(fog.Table().data(), table);
  fog.Draw(0.1f);
  EXPECT_EQ(fog.table_dirty, 0);
  EXPECT_EQ(fog.active, 1);
  EXPECT_EQ(fog.Table().data(), table) << "the run's table, not worked out again";
  EXPECT_EQ(fog.Table()[0 * 256 + 128], 44);
}

}  // namespace
