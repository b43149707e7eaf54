/*
 * Checks the gamma ramp, the full-screen fade and two effect-state singletons through their fields
 * and the calls recorded by a headless graphics device. The ramp's values are compared first, then
 * the dirty and gate flags that decide when it reaches the device. The fade tests use a fixture
 * that installs a device and a renderer, then step a fade by calling Draw with a frame time and
 * count the vertex draws recorded. The state under test is global, so the device and renderer
 * replaced here are put back afterwards.
 */
#include "render/screen_fade.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/graphics/headless_graphics_device.h"
#include "render/renderer.h"

namespace {

// ---- The gamma ramp ---------------------------------------------------------------------------------

TEST(GammaRamp, SamplesOfTheDefaultLevels) {
  struct Case {
    int32_t index;
    int32_t value;
  };
  // The curve is not a straight line from 8 to 250: that would give about 44 at index 50 and 97 at
  // 100, where 37 and 102 are expected.
  const Case cases[] = {{0, 0},     {8, 0},     {9, 1},     {50, 37},   {100, 102}, {129, 136},
                        {200, 196}, {249, 253}, {250, 255}, {255, 255}};
  for (const Case& c : cases) EXPECT_EQ(GammaRampValue(c.index, 8, 250), c.value) << c.index;
  // Never falls from one index to the next.
  for (int32_t i = 1; i < 256; ++i) EXPECT_GE(GammaRampValue(i, 8, 250), GammaRampValue(i - 1, 8, 250)) << i;
  // Brightness 0.5: full from index 125 on.
  EXPECT_EQ(GammaRampValue(124, 8, 125) < 255, true);
  EXPECT_EQ(GammaRampValue(125, 8, 125), 255);
  // Levels that meet give a step, never a division by zero.
  EXPECT_EQ(GammaRampValue(8, 8, 8), 0);
  EXPECT_EQ(GammaRampValue(9, 8, 8), 255);
}

TEST(GammaRamp, AppliedOnlyWhenDirtyAndGatedAndOnlyWhenItChanges) {
  platform::HeadlessGraphicsDevice device;
  platform::IGraphicsDevice* previous = platform::SetGraphicsDevice(&device);
  GammaState& gamma = GetGammaState();
  const GammaState saved = gamma;
  gamma = GammaState{};
  EXPECT_EQ(gamma.dirty, 1);  // the first frame builds the ramp
  EXPECT_EQ(gamma.gate, 1);
  device.SetRecordCalls(true);
  auto sets = [&] {
    size_t n = 0;
    for (const platform::DeviceCall& call : device.Calls()) n += call.op == platform::DeviceOp::kSetGammaRamp;
    return n;
  };
  ApplyGammaRampIfDirty();
  EXPECT_EQ(sets(), 1u);
  EXPECT_EQ(gamma.dirty, 0);
  EXPECT_EQ(device.GetGammaRamp().red[100], 102);
  EXPECT_EQ(device.GetGammaRamp().blue[50], 37);
  ApplyGammaRampIfDirty();  // not dirty
  EXPECT_EQ(sets(), 1u);
  gamma.dirty = 1;
  ApplyGammaRampIfDirty();  // unchanged levels: the device is left alone
  EXPECT_EQ(sets(), 1u);
  EXPECT_EQ(gamma.dirty, 0);
  gamma.high = 125;
  gamma.dirty = 1;
  gamma.gate = 0;
  ApplyGammaRampIfDirty();  // not gated
  EXPECT_EQ(sets(), 1u);
  // The dirty flag is not raised again here, so the second set shows that a closed gate leaves the
  // request pending instead of dropping it.
  gamma.gate = 1;
  ApplyGammaRampIfDirty();
  EXPECT_EQ(sets(), 2u);
  EXPECT_EQ(device.GetGammaRamp().green[125], 255);
  gamma = saved;
  // The global pointer must be put back before the local device is destroyed. The checks above are
  // all EXPECT, since a failing ASSERT would return early and skip this.
  platform::SetGraphicsDevice(previous);
}

// ---- The fade ---------------------------------------------------------------------------------------

class ScreenFadeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_device_ = platform::SetGraphicsDevice(&device_);
    previous_renderer_ = SetRenderer(nullptr);
    renderer_ = std::make_unique<CConsoleRenderer>();
    renderer_->InitStateCache();
    SetRenderer(renderer_.get());
    Fade().CreateMovieMaterial();
    device_.SetRecordCalls(true);
  }
  void TearDown() override {
    Fade().ReleaseMaterial();
    Fade().active = 0;
    Fade().alpha = 0;
    renderer_->ReleaseLevel();
    renderer_->ReleaseLevelStateCaches();
    // The global renderer is switched back before the object is destroyed, so it never points at a
    // freed renderer.
    SetRenderer(previous_renderer_);
    renderer_.reset();
    platform::SetGraphicsDevice(previous_device_);
  }
  static CScreenFade& Fade() { return CScreenFade::Get(); }
  // Draws through the device since the last clear.
  size_t Draws() {
    size_t n = 0;
    for (const platform::DeviceCall& call : device_.Calls()) n += call.op == platform::DeviceOp::kDrawVertices;
    device_.ClearCalls();
    return n;
  }
  platform::HeadlessGraphicsDevice device_;
  platform::IGraphicsDevice* previous_device_ = nullptr;
  CRenderer* previous_renderer_ = nullptr;
  std::unique_ptr<CConsoleRenderer> renderer_;
};

TEST_F(ScreenFadeTest, TheLevelStartResetsTheFade) {
  ASSERT_NE(Fade().material, nullptr);
  // The top byte is 0 although toAlpha is 255: the target is not part of the colour.
  EXPECT_EQ(Fade().Colour(), 0x00B49650u);
  EXPECT_EQ(Fade().toAlpha, 255.0f);
  EXPECT_EQ(Fade().duration, 1.0f);
  EXPECT_EQ(Fade().active, 0);
  Fade().Draw(0.033f);
  EXPECT_EQ(Draws(), 0u);  // inactive
}

TEST_F(ScreenFadeTest, AFadeToZeroReachesItOnThe31stDrawAndStopsAfterIt) {
  Fade().alpha = 255;
  Fade().FadeTo(0.0f, 1.0f);
  std::vector<int> alphas;
  for (int i = 0; i < 31; ++i) {
    Fade().Draw(0.033f);
    alphas.push_back(Fade().alpha);
    EXPECT_EQ(Draws(), 1u) << i;
  }
  // 30 draws cover 0.99 of the second, leaving 255 * 0.01 = 2.55, which is truncated to 2. The
  // 31st passes the full duration (1.023) and lands on 0; that draw is still issued, and only the
  // next one is skipped.
  EXPECT_EQ(alphas[29], 2);
  EXPECT_EQ(alphas[30], 0);
  EXPECT_EQ(Fade().active, 0);
  Fade().Draw(0.033f);
  EXPECT_EQ(Draws(), 0u);
}

TEST_F(ScreenFadeTest, AFadeToAVisibleAlphaHoldsAndKeepsDrawing) {
  Fade().FadeToColour(0.5f, 0x80102030u);
  EXPECT_EQ(Fade().red, 0x10);
  // 0.5 seconds at 0.033 a draw is over by the 16th draw; the rest show the alpha holding at 0x80
  // = 128.
  for (int i = 0; i < 40; ++i) Fade().Draw(0.033f);
  EXPECT_EQ(Fade().alpha, 128);
  EXPECT_EQ(Fade().active, 1);
  Draws();
  Fade().Draw(0.033f);
  EXPECT_EQ(Draws(), 1u);
  // FadeOut(0) stops at once without changing the alpha.
  Fade().FadeOut(0.0f);
  EXPECT_EQ(Fade().active, 0);
  EXPECT_EQ(Fade().alpha, 128);
  // A zero duration ends at the target on the next draw.
  Fade().FadeTo(64.0f, 0.0f);
  Fade().Draw(0.033f);
  EXPECT_EQ(Fade().alpha, 64);
}

TEST_F(ScreenFadeTest, AHoldingFadeWithoutItsMaterialSkipsItsDraw) {
  Fade().FadeTo(128.0f, 0.1f);
  for (int i = 0; i < 5; ++i) Fade().Draw(0.033f);
  Fade().ReleaseMaterial();  // the level teardown
  // Throws away the draws recorded so far, so the next count covers a single Draw.
  Draws();
  Fade().Draw(0.033f);
  EXPECT_EQ(Draws(), 0u);
  EXPECT_EQ(Fade().alpha, 128);
}

TEST(ScreenEffectState, ParameterDefaultsAndTheBlendLevel) {
  CEffectParams& params = CEffectParams::Get();
  EXPECT_EQ(params.b, 1.0f);
  EXPECT_EQ(params.e, 2.0f);
  params.Enable(0.3f);
  EXPECT_EQ(params.enable, 1);
  EXPECT_EQ(params.level, 1.0f);
  params.Disable(0.2f);
  EXPECT_EQ(params.enable, 0);
  EXPECT_EQ(params.f, 0.2f);
  params.ResetForLevel();
  EXPECT_EQ(params.f, 0.1f);
  CBlendLevel& blend = CBlendLevel::Get();
  blend.StartFull(0.0f);
  // A duration of 0 is stored as 0.001, not as zero.
  EXPECT_EQ(blend.duration, 0.001f);
  EXPECT_EQ(blend.toValue, 1.0f);
  blend.StartHalf(2.0f);
  EXPECT_EQ(blend.mode, 1);
  EXPECT_EQ(blend.toValue, 0.5f);
}

}  // namespace
