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
  ASSERT_TRUE(ExecuteConsoleCommand("HUD.Widget HUD_GPS_FIRETEAM 100 100 Alpha"));
  ASSERT_TRUE(ExecuteConsoleCommand("HUD.Meter 100 140 0.25"));
  for (int i = 0; i < 59; ++i) Frame(33);
  const std::vector<uint32_t> frame = gl_.device->CaptureFrame();
  // The widget's label stands out of the sky beside it.
  const uint32_t sky = At(frame, 300, 110) & 0xFFFFFFu;
  EXPECT_GT(Differing(frame, 96, 96, 170, 124, sky), 60u);
  EXPECT_EQ(Differing(frame, 240, 96, 314, 124, sky), 0u);
  EXPECT_TRUE(platform::MatchesGolden("hud", frame, 640, 480));
  ReturnToShell();
  Quit();
}

}  // namespace
