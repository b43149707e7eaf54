// The radar and replay input actions: the radar cursor's axes and zoom, the
// replay's pause toggle and its speed (only while a recording plays).
#include <gtest/gtest.h>

#include <cmath>

#include "app/game_status.h"
#include "core/serial/bit_buffer.h"
#include "core/text/crc_string.h"
#include "hud/hud_cursor_records.h"
#include "hud/hud_services.h"
#include "input/input_action_handlers.h"

namespace {

// The handlers under test write to process-wide singletons, so the teardown puts back each field a
// test may have changed. Without that, a leftover speed or playback buffer would decide the result
// of the next test.
class RadarReplayHandlersTest : public ::testing::Test {
 protected:
  void TearDown() override {
    CRadar::Get().cursor_input[0] = CRadar::Get().cursor_input[1] = 0.0f;
    CRadar::Get().zoomed_in = 0;
    CGameStatus& status = CGameStatus::Get();
    // The speed test allocates this buffer with new and leaves it in the status. Deleting null
    // does nothing for the other tests, and clearing the pointer makes the status read as having
    // no recording.
    delete status.playback_buffer;
    status.playback_buffer = nullptr;
    status.skip_period = 1;
    CReplayManager::Get().SetPaused(false);
    status.user_pause_request = 0;
  }
};

TEST_F(RadarReplayHandlersTest, TheRadarAxesStoreTheirValueExceptExactlyZero) {
  struct Case {
    const char* axis;
    float value;
    float x, y;
  };
  CRadar& radar = CRadar::Get();
  // The rows build on each other: each expects what the earlier ones left. The zero on X_AXIS
  // keeps 0.5, NEG_Y_AXIS stores 0.5 as -0.5, and neither the NaN nor the unknown Z_AXIS changes
  // anything.
  const Case cases[] = {{"X_AXIS", 0.5f, 0.5f, 0.0f},    {"Y_AXIS", 0.25f, 0.5f, 0.25f},
                        {"X_AXIS", 0.0f, 0.5f, 0.25f},   {"NEG_Y_AXIS", 0.5f, 0.5f, -0.5f},
                        {"Y_AXIS", NAN, 0.5f, -0.5f},    {"Z_AXIS", 1.0f, 0.5f, -0.5f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.axis << " " << c.value);
    EXPECT_FALSE(InputActionRadarAxis(0, 0, 0, CrcString(0, c.axis), true, c.value));
    EXPECT_EQ(radar.cursor_input[0], c.x);
    EXPECT_EQ(radar.cursor_input[1], c.y);
  }
  InputActionRadarZoom(0, 0, 0, CrcStringConst("in"), false, 0.0f);
  EXPECT_EQ(radar.zoomed_in, 1);
  InputActionRadarZoom(0, 0, 0, CrcStringConst("sideways"), false, 0.0f);
  EXPECT_EQ(radar.zoomed_in, 1);
  InputActionRadarZoom(0, 0, 0, CrcStringConst("out"), false, 0.0f);
  EXPECT_EQ(radar.zoomed_in, 0);
}

TEST_F(RadarReplayHandlersTest, TheSpeedTogglesOneAndFiveOnlyWhileARecordingPlays) {
  CGameStatus& status = CGameStatus::Get();
  status.skip_period = 1;
  EXPECT_FALSE(InputActionReplayChangeSpeed(0, 0, 0, 0, false, 0.0f));
  EXPECT_EQ(status.skip_period, 1) << "no replay";
  status.playback_buffer = new CBitBuffer(16);
  for (int32_t expected : {5, 1, 5}) {
    InputActionReplayChangeSpeed(0, 0, 0, 0, false, 0.0f);
    EXPECT_EQ(status.skip_period, expected);
  }
  // The toggles above end at 5, so a 1 here can only come from this handler.
  InputActionReplayJumpTimeOn(0, 0, 0, 0, false, 0.0f);
  EXPECT_EQ(status.skip_period, 1);
}

TEST_F(RadarReplayHandlersTest, PlayPauseTogglesTheReplaysPause) {
  CReplayManager& replay = CReplayManager::Get();
  CGameStatus& status = CGameStatus::Get();
  status.user_pause = 0;
  status.session_pause = 0;
  InputActionReplayPlayPause(0, 0, 0, 0, false, 0.0f);
  EXPECT_EQ(replay.paused, 1);
  EXPECT_EQ(status.user_pause_request, 1);
  // The handler only raises a request, so the test sets the pause itself before asking for the
  // opposite.
  status.user_pause = 1;
  InputActionReplayPause(0, 0, 0, 0, false, 0.0f);
  EXPECT_EQ(replay.paused, 0);
  EXPECT_EQ(status.user_pause_request, 0);
  status.user_pause = 0;
}

}  // namespace
