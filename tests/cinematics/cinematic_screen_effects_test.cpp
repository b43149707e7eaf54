// The letterbox and the cinematic fade, stepped and drawn into a recording
// of the screen quads.
#include <gtest/gtest.h>

#include "cinematics/cinematic_manager.h"
#include "core/time/clock.h"
#include "hud/hud_controller.h"
#include "script/script_manager.h"

namespace {

// Each test works on the process-wide manager, game clock, HUD and script manager, so the fixture
// unloads and resets the cinematics before and after it and puts the shared clock scale back.
class CinematicScreenEffectsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    M().UnloadCinematics();
    M().Reset();
    // Off by default, so that an opening letterbox goes through its timed blend; the test of the
    // first letterbox turns it on for itself.
    CCinematicManager::first_letterbox = false;
    kept_scale_ = Clock().GetScale();
    kept_total_ = Clock().GetTotal();
    Clock().SetScale(1.0f);
  }
  void TearDown() override {
    Clock().SetScale(kept_scale_);
    CScriptManager::Get().endedFlag = 0;
    HideHUDForCinematic(false);
    M().UnloadCinematics();
    M().Reset();
  }
  static CCinematicManager& M() { return CCinematicManager::Get(); }
  static CClock& Clock() { return CClock::GetGameClock(); }
  float kept_scale_ = 1.0f;
  uint32_t kept_total_ = 0;
};

TEST_F(CinematicScreenEffectsTest, TheLetterboxOpensInOneUnscaledSecondAtAnyTimeScale) {
  // At scale 0.1 a step is 0.1/30 s of game time, which must still count as 1/30 s of blend. 29
  // steps come to about 0.967; the last one carries 0.001 extra so that float rounding cannot
  // leave the blend just under 1.
  for (float scale : {1.0f, 0.1f}) {
    M().letterbox_blend = 0.0f;
    Clock().SetScale(scale);
    M().SetOverlay(true);
    EXPECT_EQ(M().cinematic_running, 1);
    EXPECT_TRUE(CHUDController::Get().IsHidden());
    // 30 game steps of 1/30 s of real time each.
    for (int i = 0; i < 29; ++i) M().UpdateOverlayBlend(scale / 30.0f);
    EXPECT_LT(M().letterbox_blend, 1.0f) << scale;
    M().UpdateOverlayBlend(scale / 30.0f + 0.001f);
    EXPECT_FLOAT_EQ(M().letterbox_blend, 1.0f) << scale;
    EXPECT_EQ(M().letterbox_rate, 0.0f);
  }
  M().SetOverlay(false);
  EXPECT_EQ(M().cinematic_running, 0);
  EXPECT_FALSE(CHUDController::Get().IsHidden());
  EXPECT_EQ(M().letterbox_rate, -1.0f);
}

TEST_F(CinematicScreenEffectsTest, TheFirstLetterboxOfTheRunIsFullAtOnceWithinFiveSeconds) {
  if (Clock().GetTotalSeconds() >= 5.0f) GTEST_SKIP() << "the game clock is past its first five seconds";
  CCinematicManager::first_letterbox = true;
  M().SetOverlay(true);
  M().UpdateOverlayBlend(0.01f);
  EXPECT_FLOAT_EQ(M().letterbox_blend, 1.0f);
  EXPECT_FALSE(CCinematicManager::first_letterbox);
  // The first opening used the flag up, so this second one moves only by its 0.01 s step.
  M().letterbox_blend = 0.0f;
  M().SetOverlay(true);
  M().UpdateOverlayBlend(0.01f);
  EXPECT_LT(M().letterbox_blend, 0.5f);
}

TEST_F(CinematicScreenEffectsTest, OnceTheMissionIsOverTheLetterboxStays) {
  M().SetOverlay(true);
  CScriptManager::Get().endedFlag = 1;
  M().SetOverlay(false);
  EXPECT_EQ(M().letterbox_rate, 1.0f);
  EXPECT_EQ(M().cinematic_running, 1);
}

TEST_F(CinematicScreenEffectsTest, FadeValuesRatesHoldsAndTints) {
  M().SetFadeValue(1.5f);
  // 1.5 leaves 0 here rather than being clamped to 1.
  EXPECT_EQ(M().fade_value, 0.0f);
  M().SetFadeValue(0.25f);
  EXPECT_EQ(M().fade_value, 0.25f);
  const struct {
    bool to_black;
    float seconds;
    // The sign gives the direction and the size the seconds of a full fade, so 2 s is 2.0, not
    // 0.5. Zero and negative times become 0.0001.
    float rate;
  } rates[] = {{true, 0.0f, 0.0001f}, {false, 0.0f, -0.0001f}, {true, 2.0f, 2.0f}, {false, -1.0f, -0.0001f}};
  for (const auto& r : rates) {
    if (r.to_black) {
      M().FadeToBlack(r.seconds);
    } else {
      M().FadeFromBlack(r.seconds);
    }
    EXPECT_FLOAT_EQ(M().fade_rate, r.rate);
  }
  M().SetFadeValue(0.0f);
  M().FadeToBlack(2.0f);
  for (int i = 0; i < 20; ++i) M().UpdateFade(0.1f);
  EXPECT_FLOAT_EQ(M().fade_value, 1.0f);
  EXPECT_EQ(M().fade_rate, 0.0f);
  // A hold of three frames keeps the black, then clears it.
  M().SetFadeValue(0.0f);
  M().HoldBlack();
  for (int frame = 0; frame < 3; ++frame) {
    // Read before each step, so the black must outlast two steps and go at the third.
    EXPECT_EQ(M().fade_value, 1.0f) << frame;
    M().UpdateFade(0.03f);
  }
  EXPECT_EQ(M().fade_value, 0.0f);
  // The tint overrides the fade while it lasts.
  M().StartTint(0.05f, 127);
  M().UpdateFade(0.03f);
  EXPECT_EQ(M().tint_on, 1);
  M().UpdateFade(0.03f);
  EXPECT_EQ(M().tint_on, 0);
}

TEST(CinematicQuadsTest, TheBarsAndTheFadeQuad) {
  CinematicQuad quads[2];
  // Half sizes of 320 by 240 stand for a 640 by 480 screen. At half blend a bar is 25 high, the
  // lower one starts at 480 - 25 = 455, and the alpha is 0.5 * 255 = 127.5 cut to 127.
  ASSERT_EQ(LetterboxQuads(0.5f, 320.0f, 240.0f, quads), 2);
  const struct {
    float y;
  } bars[] = {{0.0f}, {455.0f}};
  for (int i = 0; i < 2; ++i) {
    EXPECT_FLOAT_EQ(quads[i].x, 0.0f);
    EXPECT_FLOAT_EQ(quads[i].y, bars[i].y);
    EXPECT_FLOAT_EQ(quads[i].width, 640.0f);
    EXPECT_FLOAT_EQ(quads[i].height, 25.0f);
    EXPECT_EQ(quads[i].colour, 127u << 24);
  }
  EXPECT_EQ(LetterboxQuads(0.0f, 320.0f, 240.0f, quads), 0);
  // With the tint on, its alpha replaces the fade's: 0.5 gives 200 instead of 127, and a fade of 0
  // still draws a quad.
  const struct {
    float value;
    bool tint;
    uint8_t tint_alpha;
    int count;
    uint32_t alpha;
  } fades[] = {{0.0f, false, 0, 0, 0}, {1.0f, false, 0, 1, 255}, {0.5f, false, 0, 1, 127}, {0.5f, true, 200, 1, 200},
               {0.0f, true, 10, 1, 10}};
  for (const auto& f : fades) {
    CinematicQuad quad[1];
    ASSERT_EQ(FadeQuads(f.value, f.tint, f.tint_alpha, 320.0f, 240.0f, quad), f.count);
    if (f.count == 0) continue;
    EXPECT_EQ(quad[0].colour >> 24, f.alpha);
    EXPECT_FLOAT_EQ(quad[0].width, 640.0f);
    EXPECT_FLOAT_EQ(quad[0].height, 480.0f);
  }
}

}  // namespace
