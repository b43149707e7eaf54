// The arithmetic of the lower-left HUD block and the status callouts: the
// screen-edge projection (a point behind the camera never lands inside the
// view), the ammunition percentage, the CE meter's spring, the team-name
// fade, the radio pulse and the screen-edge flash at any frame rate.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "hud/hud_panel_math.h"

namespace {

TEST(HUDPanelMath, TheScreenEdgeProjectionClampsToTheInnerRectangle) {
  struct Case {
    const char* what;
    float right, up, forward;
    int32_t side;
    float x, y;
  };
  // Scales 1 and 1 on a 640 x 480 screen.
  const Case cases[] = {
      {"centre", 0.0f, 0.0f, 10.0f, 4, 320.0f, 240.0f},
      {"inside", 2.0f, 1.0f, 10.0f, 4, 384.0f, 216.0f},
      {"above", 0.0f, 20.0f, 10.0f, 0, 320.0f, 48.0f},
      {"below", 0.0f, -20.0f, 10.0f, 2, 320.0f, 432.0f},
      {"right", 20.0f, 0.0f, 10.0f, 1, 576.0f, 240.0f},
      {"left", -20.0f, 0.0f, 10.0f, 3, 64.0f, 240.0f},
      {"up then right wins", 40.0f, 20.0f, 10.0f, 1, 576.0f, 144.0f},
      // Behind: the depth becomes 0.1, so the offsets grow tenfold.
      {"behind, to the left", -1.0f, 0.0f, -5.0f, 3, 64.0f, 240.0f},
      // Straight behind lands at the bottom edge's middle, not the centre.
      {"straight behind", 0.0f, 0.0f, -5.0f, 2, 320.0f, 432.0f},
      // Behind and a little up: pushed out to the top edge.
      {"behind, slightly up", 0.0f, 0.01f, -5.0f, 0, 320.0f, 48.0f},
      {"at the camera", 0.0f, 0.0f, 0.0f, 2, 320.0f, 432.0f},
  };
  for (const Case& c : cases) {
    float out[2] = {-1.0f, -1.0f};
    EXPECT_EQ(ProjectViewPointToScreenEdge(c.right, c.up, c.forward, 1.0f, 1.0f, 640.0f, 480.0f, out), c.side)
        << c.what;
    EXPECT_NEAR(out[0], c.x, 0.01f) << c.what;
    EXPECT_NEAR(out[1], c.y, 0.01f) << c.what;
  }
}

TEST(HUDPanelMath, TheAmmunitionPercentageRoundsAndClamps) {
  struct Case {
    int32_t count, maximum, percent;
  };
  const Case cases[] = {
      {199, 200, 100}, {198, 200, 99}, {200, 200, 100}, {250, 200, 100}, {0, 200, 0},
      {1, 200, 1},     {12, 30, 40},   {5, 0, 0},       {5, -3, 0},      {-4, 200, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(AmmoPercent(c.count, c.maximum), c.percent) << c.count << "/" << c.maximum;
}

TEST(HUDPanelMath, TheSpringSettlesOnItsTargetAndSnaps) {
  // Level 4 with every soldier at full strength: 0.564 x 0.95.
  const float target = (0.564f + (1.0f - 0.564f) * 0.0f) * 0.95f;
  EXPECT_FLOAT_EQ(target, 0.5358f);
  float value = 0.0f, speed = 0.0f;
  int crossed = -1;
  for (int frame = 0; frame < 60; ++frame) {
    CriticallyDampedStep(&value, &speed, target, 200.0f, 1.0f / 30.0f, 0.005f);
    if (crossed < 0 && value >= 0.5f) crossed = frame;
  }
  EXPECT_EQ(value, target);
  EXPECT_EQ(speed, 0.0f);
  EXPECT_GE(crossed, 0);
  EXPECT_LT(crossed, 5);
  // The slow level spring: one step moves part of the way, without
  // overshooting.
  float level = 0.0f, level_speed = 0.0f;
  CriticallyDampedStep(&level, &level_speed, 0.564f, 8.0f / 3.0f, 1.0f / 30.0f, 0.005f);
  EXPECT_GT(level, 0.0f);
  EXPECT_LT(level, 0.564f);
  // Within the snap distance the value takes the target at once.
  float near = 0.953f, near_speed = 0.5f;
  CriticallyDampedStep(&near, &near_speed, 0.95f, 200.0f, 0.0f, 0.005f);
  EXPECT_EQ(near, 0.95f);
  EXPECT_EQ(near_speed, 0.0f);
}

TEST(HUDPanelMath, TheTeamNameFadesOutThenTheNewOneFadesIn) {
  constexpr uint32_t kAlpha = 0x59D598FC, kBravo = 0x13C04204;
  uint32_t displayed = kAlpha;
  float fade = 1.0f;
  int updates = 0;
  while (displayed != kBravo && updates < 100) {
    StepTeamNameFade(kBravo, &displayed, &fade, 1.0f / 30.0f, 0.5f, 0.5f);
    ++updates;
  }
  // 1/15 per update: the old name shows for 14 updates, the new one takes
  // over in the 15th (float steps may need one more) and rises at once.
  EXPECT_GE(updates, 15);
  EXPECT_LE(updates, 16);
  EXPECT_GT(fade, 0.0f);
  int rising = 0;
  while (fade < 1.0f && rising < 100) {
    StepTeamNameFade(kBravo, &displayed, &fade, 1.0f / 30.0f, 0.5f, 0.5f);
    ++rising;
  }
  EXPECT_GE(rising, 13);
  EXPECT_LE(rising, 15);
  // Both times 0: the new name at full opacity in the same update.
  displayed = kAlpha;
  fade = 1.0f;
  StepTeamNameFade(kBravo, &displayed, &fade, 1.0f / 30.0f, 0.0f, 0.0f);
  EXPECT_EQ(displayed, kBravo);
  EXPECT_EQ(fade, 1.0f);
  // No name shown yet: the current one at once.
  displayed = 0;
  fade = 0.0f;
  StepTeamNameFade(kAlpha, &displayed, &fade, 1.0f / 30.0f, 0.5f, 0.5f);
  EXPECT_EQ(displayed, kAlpha);
}

TEST(HUDPanelMath, ThePulseColourPassesThroughItsFirstColourHalfway) {
  const uint32_t group3 = 0xFFE28A0Cu;
  EXPECT_EQ(PulseColour(5.0f, group3, 0xFFFFFFFFu), 0xFFFFFFFFu);
  EXPECT_EQ(PulseColour(0.0f, group3, 0xFFFFFFFFu), 0xFFFFFFFFu);
  EXPECT_EQ(PulseColour(0.5f, group3, 0xFFFFFFFFu), group3);
  // "PulseCount" 5 and "SinglePulseTime" 1 with two colouring runs per
  // update: 2.5 s at 30 updates per second.
  float left = 5.0f;
  int updates = 0;
  while (left > 0.0f && updates < 1000) {
    for (int run = 0; run < 2; ++run) left = std::fmax(left - (1.0f / 30.0f) / 1.0f, 0.0f);
    ++updates;
  }
  EXPECT_NEAR(updates, 75, 1);
}

TEST(HUDPanelMath, TheScreenEdgeFlashFadesAtAnyFrameRate) {
  struct Case {
    float fps;
    int frames;  // updates until the flash is gone, two runs per update
  };
  const Case cases[] = {{30.0f, 15}, {60.0f, 30}, {120.0f, 60}, {240.0f, 120}};
  for (const Case& c : cases) {
    float strength = 40.0f;
    int frames = 0;
    while (strength > 0.0f && frames < 10000) {
      for (int run = 0; run < 2; ++run) strength = FadeFlashStrength(strength, 1.0f / c.fps);
      ++frames;
    }
    EXPECT_NEAR(frames, c.frames, 1) << c.fps;
  }
  EXPECT_EQ(FadeFlashStrength(500.0f, 0.0f), 40.0f);
  EXPECT_EQ(FadeFlashStrength(-3.0f, 0.1f), 0.0f);
}

}  // namespace
