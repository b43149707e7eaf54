// The heat shimmer on the program's own path: the outpost's sky switches it
// on, its first drawn frame makes the pattern's material, the band's
// material and the 256 x 64 target, each frame draws the pattern into the
// target and the band over the screen, the pattern scrolling by the sky's
// speed times the frame time; the level teardown lets all of it go. With
// "HeatShimmer" 0 nothing is made or drawn.
#include <gtest/gtest.h>

#include <cmath>

#include "app/level/sample_level_log_test.h"
#include "effects/sky/sky.h"
#include "render/render_surface.h"
#include "render/renderer.h"
#include "render/vorn_camera.h"
#include "world/heat_effect.h"

namespace {

using HeatEffectSampleLevelTest = SampleLevelLogTest;

TEST_F(HeatEffectSampleLevelTest, TheOutpostsSkyShimmersOverTheSandUntilTheLevelEnds) {
  StartUp();
  EnterGame("outpost");
  const SkySettings& sky = CSky::Get().settings;
  ASSERT_EQ(sky.heat_shimmer, 1);
  EXPECT_EQ(sky.heat_distance, 30.0f);
  EXPECT_EQ(sky.heat_heights[3], 2.5f);
  // A fixed view over the yard toward the bunker: the band lies across it.
  ASSERT_TRUE(ExecuteConsoleCommand("Camera.Fixed -12.2 1.5 10 0 0"));
  for (int i = 0; i < 4; ++i) Frame(33);
  DeviceHeatEffect& heat = DeviceHeatEffect::Get();
  ASSERT_EQ(heat.initialised, 1);
  ASSERT_NE(heat.Target(), nullptr) << LogText();
  EXPECT_EQ(heat.Target()->width, 256);
  EXPECT_EQ(heat.Target()->height, 64);
  EXPECT_EQ(heat.Target()->formatCode, 15);
  ASSERT_NE(heat.PatternMaterial(), nullptr);
  ASSERT_NE(heat.ScreenMaterial(), nullptr);
  EXPECT_EQ(Logged("heat shimmer: ready, pattern 64 x 64, target 256 x 64"), 1u) << LogText();
  // Rising heights give rows from the band's bottom up to its top.
  ASSERT_TRUE(heat.band.drawable);
  EXPECT_GT(heat.band.r0, heat.band.r1);
  EXPECT_GT(heat.band.r1, heat.band.r2);
  EXPECT_GT(heat.band.r2, heat.band.r3);
  EXPECT_GE(heat.band.r3, 0.0f);
  EXPECT_LE(heat.band.r0, 1.0f);

  // Frame by frame the pattern scrolls by HeatSpeed times the frame's time:
  // its v coordinates at the band's top and bottom are the rows times the
  // pattern's repeats down the screen (480 x 0.2 / 64), plus the phase.
  const float repeats = static_cast<float>(GetRenderer()->ScreenHeight()) * sky.heat_uv_scale[1] / 64.0f;
  for (int i = 0; i < 3; ++i) {
    const uint32_t patterns = heat.pattern_passes, bands = heat.screen_passes;
    const float phase = heat.phase;
    Frame(33);
    const float step = heat.phase - phase;
    EXPECT_NEAR(step / sky.heat_speed, 1.0f / 30.0f, 0.02f);
    EXPECT_NEAR(heat.last_pattern_v[0], heat.band.r3 * repeats + heat.phase, 1e-4f);
    EXPECT_NEAR(heat.last_pattern_v[1], heat.band.r0 * repeats + heat.phase, 1e-4f);
    EXPECT_EQ(heat.pattern_passes, patterns + 1);
    EXPECT_EQ(heat.screen_passes, bands + 1);
  }

  // A camera looking straight down places the point at the camera itself:
  // no band to draw.
  Matrix44 down = GetRenderer()->MainCamera()->world;
  down.m[0] = 0.0f;
  down.m[1] = -1.0f;
  down.m[2] = 0.0f;
  EXPECT_FALSE(ComputeHeatBand(*GetRenderer(), down, sky).drawable);
  // Four equal heights make a band of no height: not drawn, never a
  // division by zero.
  SkySettings flat = sky;
  for (float& h : flat.heat_heights) h = 1.0f;
  const HeatBand none = ComputeHeatBand(*GetRenderer(), GetRenderer()->MainCamera()->world, flat);
  EXPECT_FALSE(none.drawable);
  EXPECT_TRUE(std::isfinite(none.r0) && std::isfinite(none.r3));

  // The level's end lets the materials and the target go.
  ReturnToShell();
  EXPECT_EQ(heat.initialised, 0);
  EXPECT_EQ(heat.Target(), nullptr);
  EXPECT_EQ(heat.PatternMaterial(), nullptr);
  EXPECT_EQ(Logged("heat shimmer: released after"), 1u) << LogText();
}

TEST_F(HeatEffectSampleLevelTest, WithHeatShimmerOffNothingIsMadeOrDrawn) {
  StartUp();
  EnterGame("outpost");
  ReturnToShell();
  EnterGame("outpost");
  DeviceHeatEffect& heat = DeviceHeatEffect::Get();
  CSky::Get().settings.heat_shimmer = 0;
  heat.Release();
  const uint32_t patterns = heat.pattern_passes, bands = heat.screen_passes;
  for (int i = 0; i < 3; ++i) Frame(33);
  EXPECT_EQ(heat.initialised, 0);
  EXPECT_EQ(heat.Target(), nullptr);
  EXPECT_EQ(heat.PatternMaterial(), nullptr);
  EXPECT_EQ(heat.ScreenMaterial(), nullptr);
  EXPECT_EQ(heat.pattern_passes, patterns);
  EXPECT_EQ(heat.screen_passes, bands);
}

}  // namespace
