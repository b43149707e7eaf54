// The replay controls without a level: the overlay's geometry and its full
// screen, the progress point and fraction (signed, clamped), the indicator
// chosen, the pause and speed handed to the game status, and a level start
// that runs again without a teardown (a restart of the game state) leaking
// nothing and leaving no pointer behind after the teardown.
#include <gtest/gtest.h>

#include "app/game_status.h"
#include "core/input/input_events.h"
#include "hud/replay_manager.h"
#include "hud/replay_overlay.h"
#include "input/input_dispatch.h"

namespace {

class ReplayManagerTest : public ::testing::Test {
 protected:
  void TearDown() override {
    CReplayManager::Get().Teardown();
    CGameStatus::Get().Reset();
  }
};

TEST_F(ReplayManagerTest, TheOverlaysProgressBarAndFullScreenGeometry) {
  CReplayOverlay overlay;
  const Vector3 left = overlay.GetProgressPoint(0.0f), right = overlay.GetProgressPoint(1.0f);
  EXPECT_FLOAT_EQ(left.x, 128.0f);
  EXPECT_FLOAT_EQ(left.y, 360.0f);
  EXPECT_EQ(left.z, 0.0f);
  EXPECT_FLOAT_EQ(right.x, 512.0f);
  EXPECT_FLOAT_EQ(overlay.GetBarHeight(), 14.4f);
  EXPECT_EQ(overlay.top_bar->y, 33.6f);
  EXPECT_EQ(overlay.top_bar->first_colour, 0x64000000u);
  EXPECT_EQ(overlay.progress_bar->first_colour, 0xFF000000u);
  struct Step {
    bool full;
    float panel_y, panel_height, bar_y;
  };
  const Step steps[] = {{true, 432.0f, 96.0f, 408.0f}, {false, 408.0f, 144.0f, 360.0f}};
  for (const Step& s : steps) {
    overlay.ToggleFullScreen();
    EXPECT_EQ(overlay.full_screen, s.full);
    EXPECT_NEAR(overlay.control_panel->y, s.panel_y, 1e-3f);
    EXPECT_NEAR(overlay.control_panel->height, s.panel_height, 1e-3f);
    EXPECT_NEAR(overlay.progress_bar->y, s.bar_y, 1e-3f);
    EXPECT_FLOAT_EQ(overlay.progress_bar->width, 384.0f);
  }
}

TEST_F(ReplayManagerTest, TheProgressFractionIsSignedAndClampedAndTheIndicatorFollowsTheStatus) {
  struct Case {
    uint32_t now, start, end;
    float fraction;
  };
  const Case cases[] = {
      {1000, 1000, 5000, 0.0f},  {3000, 1000, 5000, 0.5f}, {9000, 1000, 5000, 1.0f},
      // A clock just before the start sits at the left end, not the right.
      {900, 1000, 5000, 0.0f},
      // A recording that ends where it starts: elapsed clamped to 0 to 1.
      {1000, 1000, 1000, 0.0f}, {1001, 1000, 1000, 1.0f},
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(CReplayManager::ProgressFraction(c.now, c.start, c.end), c.fraction) << c.now;
  EXPECT_EQ(CReplayManager::IndicatorIndex(false, 1), 0);
  EXPECT_EQ(CReplayManager::IndicatorIndex(false, 8), 1);
  EXPECT_EQ(CReplayManager::IndicatorIndex(true, 8), 2);
}

TEST_F(ReplayManagerTest, PauseAndSpeedGoToTheGameStatusOnlyWhileARecordingPlays) {
  CReplayManager& replay = CReplayManager::Get();
  CGameStatus& status = CGameStatus::Get();
  replay.InitLevel();
  // Without a playback the speed stays.
  replay.SetPlaybackSpeed(8);
  EXPECT_EQ(status.skip_period, 1);
  EXPECT_FALSE(replay.SetPaused(true));
  EXPECT_EQ(status.user_pause_request, 1);
  EXPECT_EQ(replay.paused, 1);
  // Any buffer stands for a playing recording here; nothing reads it.
  CBitBuffer* const saved = status.playback_buffer;
  status.playback_buffer = reinterpret_cast<CBitBuffer*>(&replay);
  replay.SetPlaybackSpeed(8);
  EXPECT_EQ(status.skip_period, 8);
  EXPECT_EQ(status.skip_countdown, 0);
  EXPECT_EQ(status.skip_present_once, 1);
  // The resume comes back at normal speed.
  EXPECT_FALSE(replay.SetPaused(false));
  EXPECT_EQ(status.user_pause_request, 0);
  EXPECT_EQ(replay.paused, 0);
  EXPECT_EQ(status.skip_period, 1);
  replay.MarkEnded(true, false);
  EXPECT_EQ(replay.ended(), 1);
  EXPECT_EQ(replay.overlay_hidden(), 1);
  EXPECT_EQ(replay.quit_requested(), 0);
  // Hidden, nothing is drawn.
  replay.Draw(nullptr);
  EXPECT_EQ(replay.draws, 0u);
  status.playback_buffer = saved;
}

TEST_F(ReplayManagerTest, ALevelStartAgainWithoutATeardownReplacesWhatTheLastOneMade) {
  CReplayManager& replay = CReplayManager::Get();
  replay.InitLevel();
  ASSERT_NE(replay.Overlay(), nullptr);
  ASSERT_NE(replay.Indicator(2), nullptr);
  replay.ToggleFullScreen();
  replay.radar_open = 1;
  // A restart of the game state: the sanitizers find no leak of the first
  // set, and the flags start clear.
  replay.InitLevel();
  EXPECT_FALSE(replay.Overlay()->full_screen);
  EXPECT_EQ(replay.radar_open, 0);
  replay.Teardown();
  EXPECT_EQ(replay.Overlay(), nullptr);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(replay.Indicator(i), nullptr);
  // Without an overlay the toggle does nothing.
  replay.ToggleFullScreen();
  EXPECT_EQ(replay.Overlay(), nullptr);
}

TEST_F(ReplayManagerTest, AnEventWithATagOutsideTheContextsBindingsIsSkipped) {
  CReplayManager& replay = CReplayManager::Get();
  replay.InitLevel();
  CInputContext& context = replay.Context();
  for (uint16_t tag : {static_cast<uint16_t>(context.DigitalStateCount()), static_cast<uint16_t>(0xFFFF)}) {
    InputDigitalEvent event;
    event.tag = tag;
    event.flags = kInputEventPress;
    ReplayDigitalInputHandler(&context, event);
    EXPECT_EQ(event.handled, 0) << tag;
    InputAnalogEvent analog;
    analog.tag = tag;
    ReplayAnalogInputHandler(&context, analog);
  }
  EXPECT_EQ(replay.paused, 0);
  EXPECT_EQ(replay.radar_open, 0);
}

}  // namespace
