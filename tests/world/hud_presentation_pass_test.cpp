// The HUD pass's start delay and quiet flag, and its overlay projections.
#include "world/hud_presentation_pass.h"

#include <gtest/gtest.h>

#include "core/debug/call_trace.h"
#include "hud/hud_services.h"

namespace {

size_t Draws() {
  size_t n = 0;
  for (const std::string& call : CallTrace()) n += call == "HUDDrawWorldPass";
  return n;
}

TEST(HUDPresentationPassTest, TheFirstFourCallsDrawNothingAndTheQuietFlagSilencesTheRest) {
  SetHUDPassDelayForTest(kHUDPassStartDelay);
  ClearCallTrace();
  SetCallTraceEnabled(true);
  for (int i = 0; i < 4; ++i) HUDPresentationPass(nullptr);
  EXPECT_EQ(Draws(), 0u);
  HUDPresentationPass(nullptr);
  EXPECT_EQ(Draws(), 1u);
  EXPECT_EQ(HUDPassDelayLeft(), 0);
  CHUDController::Get().state_flags |= kHUDQuietFlag;
  HUDPresentationPass(nullptr);
  CHUDController::Get().state_flags &= ~kHUDQuietFlag;
  EXPECT_EQ(Draws(), 1u);
  HUDPresentationPass(nullptr);
  EXPECT_EQ(Draws(), 2u);
  SetCallTraceEnabled(false);
  ClearCallTrace();
}

TEST(HUDPresentationPassTest, OverlayProjectionRows) {
  const Matrix44& wide = HUDOverlayProjection(true);
  const Matrix44& narrow = HUDOverlayProjection(false);
  EXPECT_EQ(wide.m[5], 1.1758636f);
  EXPECT_EQ(wide.m[8], 0.66142327f);
  EXPECT_EQ(narrow.m[5], 1.1917536f);
  EXPECT_EQ(narrow.m[8], 0.8938152f);
  // Rows 0 and 3 are the base rows in both.
  EXPECT_EQ(wide.m[2], 1.0000833f);
  EXPECT_EQ(narrow.m[14], -0.10000833f);
}

}  // namespace
