// The outpost's animated props drawn by the OpenGL backend on the program's
// own path: after "Gate.Open" the yard gate's board has swung out of the
// gap, the fan turns on its mast and the grass patch lies in the field, each
// in its model's own colour, from a fixed view over the yard.
#include <gtest/gtest.h>

#include <vector>

#include "core/debug/console.h"
#include "core/text/crc_string.h"
#include "render/render_golden_fixture.h"
#include "world/anim_prop.h"
#include "world/world_services.h"

namespace {

class PropGlGoldenTest : public GlGoldenRenderFixture {
 protected:
  static int Channel(uint32_t pixel, int shift) { return static_cast<int>((pixel >> shift) & 0xFFu); }
};

TEST_F(PropGlGoldenTest, TheOpenGateTheTurningFanAndTheGrassShow) {
  StartUp();
  EnterGame("outpost");
  auto* gate = dynamic_cast<CAnimGate*>(CWorldRegistry::Get().FindAnimProp(CrcStringConst("yard_gate")));
  ASSERT_NE(gate, nullptr);
  ASSERT_TRUE(ExecuteConsoleCommand("Camera.Fixed -4 9 -16 45 -25"));
  for (int i = 0; i < 30; ++i) Frame(33);
  const std::vector<uint32_t> shut = gl_.device->CaptureFrame();
  ASSERT_TRUE(ExecuteConsoleCommand("Gate.Open yard_gate"));
  for (int i = 0; i < 90; ++i) Frame(33);
  ASSERT_EQ(gate->GetState(), CAnimGate::kOpen);
  const std::vector<uint32_t> open = gl_.device->CaptureFrame();
  EXPECT_TRUE(platform::MatchesGolden("level_props", open, 640, 480));
  // The shut board stands across the gap beside the bunker; opened, it has
  // swung out toward the view, and the ground shows where it stood.
  const uint32_t gap_shut = shut[240 * 640 + 200];
  const uint32_t gap_open = open[240 * 640 + 200];
  EXPECT_LT(Channel(gap_shut, 8), 0x60) << std::hex << gap_shut;
  EXPECT_GT(Channel(gap_open, 8), 0x80) << std::hex << gap_open;
  const uint32_t board = open[300 * 640 + 60];
  EXPECT_LT(Channel(board, 8), 0x60) << std::hex << board;
  // The grass patch: green over red and blue.
  const uint32_t grass = open[390 * 640 + 270];
  EXPECT_GT(Channel(grass, 8), Channel(grass, 16)) << std::hex << grass;
  EXPECT_GT(Channel(grass, 8), Channel(grass, 0)) << std::hex << grass;
  // The fan's blades turn: the two pictures differ around its hub.
  int changed = 0;
  for (uint32_t y = 220; y < 300; ++y)
    for (uint32_t x = 290; x < 350; ++x) changed += shut[y * 640 + x] != open[y * 640 + x];
  EXPECT_GT(changed, 20);
  ReturnToShell();
  Quit();
}

}  // namespace
