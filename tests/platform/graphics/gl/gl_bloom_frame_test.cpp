// A bloom frame on the OpenGL backend (llvmpipe), drawn by the screen
// bloom's own pass through the renderer: a bright square over a dark
// picture glows into its surroundings after the down-sample into the
// 128 x 128 work surface, the 24 blur draws and the composite.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "effects/sky/screen_bloom.h"
#include "golden_image.h"
#include "platform/graphics/graphics_device.h"
#include "render/renderer.h"
#include "scene_2d.h"
#include "software_gl.h"

namespace platform {
namespace bloom_frame_test {

int Channel(uint32_t pixel, int shift) { return static_cast<int>((pixel >> shift) & 0xFFu); }
int Sum(uint32_t pixel) { return Channel(pixel, 0) + Channel(pixel, 8) + Channel(pixel, 16); }

class GlBloomFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gl_ = MakeSoftwareGlDevice();
    REQUIRE_GL_DEVICE(gl_);
    previous_device_ = SetGraphicsDevice(gl_.device.get());
    previous_renderer_ = SetRenderer(nullptr);
    renderer_ = std::make_unique<CConsoleRenderer>();
    const uint32_t config[3] = {0, 1, 0};
    renderer_->CreateRenderTargets(config);
    SetRenderer(renderer_.get());
    CScreenBloom::Get().RestoreDefaults();
  }
  void TearDown() override {
    if (!gl_.device) return;
    CScreenBloom::Get().Release();
    CScreenBloom::Get().RestoreDefaults();
    renderer_->ReleaseLevel();
    renderer_->ReleaseLevelStateCaches();
    SetRenderer(nullptr);
    renderer_.reset();
    SetRenderer(previous_renderer_);
    SetGraphicsDevice(previous_device_);
    EXPECT_EQ(gl_.device->Recorder().ViolationCount(), 0u) << "the bloom broke a device rule";
  }
  // A dark picture of alpha 0 with a white square of alpha 1 in its
  // middle (pixels 280 to 360 across, 200 to 280 down): only the square
  // passes the down-sample's alpha kill.
  void DrawPicture() {
    IGraphicsDevice& d = *gl_.device;
    d.Clear(kClearColour | kClearDepth | kClearStencil, 0x00182028u, 1.0f, 0);
    scene::Prepare2D(d);
    d.SetTexture(0, ResourceHandle{}, 0);
    scene::Quad(d, 280, 200, 80, 80, 0xFFFFFFFFu);
  }

  SoftwareGl gl_;
  IGraphicsDevice* previous_device_ = nullptr;
  CRenderer* previous_renderer_ = nullptr;
  std::unique_ptr<CConsoleRenderer> renderer_;
};

TEST_F(GlBloomFrameTest, ABrightSquareGlowsIntoTheDarkAroundIt) {
  DrawPicture();
  // The picture without the bloom (shown, so drawn again for the bloom's
  // frame).
  const std::vector<uint32_t> plain = scene::Frame(*gl_.device);
  DrawPicture();
  CScreenBloom& bloom = CScreenBloom::Get();
  ASSERT_TRUE(bloom.Init());
  bloom.enable = 1;
  const uint32_t renders = bloom.renders;
  bloom.Render();
  EXPECT_EQ(bloom.renders, renders + 1);
  const std::vector<uint32_t> frame = scene::Frame(*gl_.device);
  auto at = [&](const std::vector<uint32_t>& f, uint32_t x, uint32_t y) { return f[y * 640 + x]; };
  // The square stays white; the dark just beside it is lit by the glow,
  // more near the square than farther out, alike on each side.
  EXPECT_GE(Sum(at(frame, 320, 240)), 3 * 250);
  for (const auto& [x, y] : std::vector<std::pair<uint32_t, uint32_t>>{{274, 240}, {366, 240}, {320, 194}, {320, 286}})
    EXPECT_GT(Sum(at(frame, x, y)), Sum(at(plain, x, y)) + 30) << "no glow at " << x << ", " << y;
  EXPECT_GT(Sum(at(frame, 274, 240)), Sum(at(frame, 262, 240)));
  EXPECT_NEAR(Sum(at(frame, 274, 240)), Sum(at(frame, 365, 240)), 12);
  EXPECT_NEAR(Sum(at(frame, 320, 194)), Sum(at(frame, 320, 285)), 12);
  // Far from the square the picture is as it was.
  for (const auto& [x, y] : std::vector<std::pair<uint32_t, uint32_t>>{{10, 10}, {630, 470}, {100, 240}})
    EXPECT_TRUE(Near(at(frame, x, y), at(plain, x, y), 2)) << x << ", " << y << std::hex << " " << at(frame, x, y);
  EXPECT_TRUE(MatchesGolden("effect_bloom", frame, 640, 480));
}

}  // namespace bloom_frame_test
}  // namespace platform
