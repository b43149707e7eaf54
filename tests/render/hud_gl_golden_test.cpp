// The HUD over the sample level on the OpenGL backend, on the program's own
// path: the outpost started as the program starts it, a widget and a quarter
// meter added by the console's HUD commands, and the game frame's passes
// drawing them over the level; sixty frames on, the picture matches its
// golden image (`cmake --build build/test --target update_goldens` rewrites
// it when the HUD draws more).
#include <gtest/gtest.h>

#include <vector>

#include "core/debug/console.h"
#include "render_golden_fixture.h"

namespace {

class GlGoldenHUDTest : public GlGoldenRenderFixture {};

TEST_F(GlGoldenHUDTest, AWidgetAndAQuarterMeterOverTheOutpost) {
  StartUp();
  EnterGame("outpost");
  // The view the outpost's own golden image takes, blended to in the frames.
  ASSERT_TRUE(ExecuteConsoleCommand("Camera.Fixed -4 9 -16 45 -25"));
  ASSERT_TRUE(ExecuteConsoleCommand("HUD.Widget HUD_GPS_FIRETEAM 100 100 Alpha"));
  ASSERT_TRUE(ExecuteConsoleCommand("HUD.Meter 100 140 0.25"));
  for (int i = 0; i < 59; ++i) Frame(33);
  const std::vector<uint32_t> frame = gl_.device->CaptureFrame();
  // The widget's label: white text where the command put it, none beside.
  auto white = [&frame](uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
    size_t n = 0;
    for (uint32_t y = y0; y < y1; ++y)
      for (uint32_t x = x0; x < x1; ++x) n += (frame[y * 640 + x] & 0xE0E0E0u) == 0xE0E0E0u;
    return n;
  };
  EXPECT_GT(white(96, 96, 170, 124), 30u);
  EXPECT_EQ(white(240, 96, 314, 124), 0u);
  EXPECT_TRUE(platform::MatchesGolden("hud", frame, 640, 480));
  ReturnToShell();
  Quit();
}

}  // namespace
