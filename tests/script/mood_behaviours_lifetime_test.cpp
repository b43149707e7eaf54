// What the mission script's hand on the HUD and the music leaves behind a
// level: from the front end into "range" with its training step's UI lock
// on, back to the front end and into "outpost" with its grenade hint up and
// its alarm's music state pushed, then a restart of the level and another
// round through the front end. No popup, applied edge or stack entry of an
// earlier level is still reachable (the address sanitizer would report any
// read of a freed one), and every level starts with the disabled-UI mask 0
// and the cover entry of the team menu enabled.
#include <gtest/gtest.h>

#include "app/app_state.h"
#include "app/level/sample_level_log_test.h"
#include "core/text/crc_string.h"
#include "input/radial_callbacks.h"
#include "script/actions/behaviour_state.h"
#include "script/actions/music_behaviours.h"
#include "script/actions/prop_behaviours.h"
#include "script/active_popup.h"

namespace {

class MoodBehavioursLifetimeTest : public SampleLevelLogTest {
 protected:
  static uint8_t CoverEntryFlags() {
    const RadialMenu* menu = CRadialCallbackRegistry::Get().FindMenu(CrcStringConst("TeamPickCover"));
    return menu != nullptr ? menu->lock_flags : 0;
  }
  // A level just started holds nothing of the script's mood yet.
  void ExpectAFreshLevel(const char* when) {
    EXPECT_EQ(GetActivePopup(), nullptr) << when;
    EXPECT_EQ(GetActivePopupImageCount(), 0) << when;
    EXPECT_EQ(CSetMusicState::Top(), nullptr) << when;
    EXPECT_TRUE(CActivateCellEdge::AppliedList().empty()) << when;
    EXPECT_EQ(DisabledUIMask, 0u) << when;
    EXPECT_EQ(CoverEntryFlags(), 0) << when;
  }
  void HintUpAndAlarmOn() {
    Console("Trigger.Set outpost_hint");
    Console("Trigger.Set outpost_alarm");
    // The hint waits half a second on its trigger.
    for (int i = 0; i < 30 && GetActivePopup() == nullptr; ++i) Frame(33);
    ASSERT_NE(GetActivePopup(), nullptr) << LogText();
    EXPECT_EQ(GetActivePopupImageCount(), 2);
    ASSERT_NE(CSetMusicState::Top(), nullptr) << LogText();
  }
};

TEST_F(MoodBehavioursLifetimeTest, NoHintMusicStateOrUILockOutlivesItsLevel) {
  StartUp();
  EnterGame("range");
  ExpectAFreshLevel("range entered");
  Console("Trigger.Set range_training");
  Console("Trigger.Set range_passage_closed");
  for (int i = 0; i < 5; ++i) Frame(33);
  ASSERT_EQ(DisabledUIMask, 0x4u) << LogText();
  ASSERT_EQ(CoverEntryFlags(), 0x1);
  ASSERT_EQ(CActivateCellEdge::AppliedList().size(), 2u);
  ReturnToShell();
  for (int i = 0; i < 3; ++i) Frame(33);

  EnterGame("outpost");
  ExpectAFreshLevel("outpost entered after range");
  ASSERT_NO_FATAL_FAILURE(HintUpAndAlarmOn());
  // As the console's "Game.Restart" asks.
  HandleGameRestartCommand(CrcStringConst("Game.Restart"));
  for (int i = 0; i < 2; ++i) Frame(33);
  ExpectAFreshLevel("outpost restarted");
  ASSERT_NO_FATAL_FAILURE(HintUpAndAlarmOn());
  ReturnToShell();
  for (int i = 0; i < 3; ++i) Frame(33);
  EXPECT_EQ(GetActivePopup(), nullptr);
  EXPECT_EQ(CSetMusicState::Top(), nullptr);

  EnterGame("outpost");
  ExpectAFreshLevel("outpost entered again");
  for (int i = 0; i < 5; ++i) Frame(33);
  ReturnToShell();
  Quit();
}

}  // namespace
