// The sign-in screens' passcode entry, account focus and cache dots, and
// the overlay's banners, bars and notice icons.
#include "shell/sign_in_screens.h"

#include <gtest/gtest.h>

#include <string>

#include "input/input_map_table.h"
#include "shell/shell_data.h"
#include "shell/shell_overlay.h"
#include "ui/button_latches.h"
#include "ui/ui_manager.h"

namespace {

// Runs one entry as a sequence: digits and count carry over from step to step, so the order of the
// table matters. Code 0 stands for a frame without a press and leaves the count alone. The value
// stored is the button code itself, which is why 10 can fill a single place.
TEST(SignInScreensTest, ThePasscodeTakesOneButtonPerFrameAndNoFifthPress) {
  uint8_t digits[kPasscodeButtons] = {};
  uint32_t count = 0;
  struct Step {
    uint32_t code;
    bool taken;
    uint32_t count;
  };
  // The presses 1, 2, 10 and 9 bring the count to 4; codes 5 and 6 are then refused and must not
  // write past the four places.
  const Step steps[] = {{0, false, 0}, {1, true, 1}, {2, true, 2}, {0, false, 2},
                        {10, true, 3}, {9, true, 4}, {5, false, 4}, {6, false, 4}};
  for (const Step& step : steps) {
    EXPECT_EQ(TakePasscodeButton(digits, count, step.code), step.taken) << step.code;
    EXPECT_EQ(count, step.count) << step.code;
  }
  EXPECT_EQ(digits[0], 1);
  EXPECT_EQ(digits[1], 2);
  EXPECT_EQ(digits[2], 10);
  EXPECT_EQ(digits[3], 9);
}

TEST(SignInScreensTest, TwoButtonsInOneFrameEnterOnlyTheFirstOfTheOrderAndTheFirstCallClears) {
  CButtonLatches* latches = CButtonLatches::Create();
  ASSERT_NE(latches, nullptr);
  latches->Reset();
  CShellData& data = CShellData::Get();
  // A stale entry makes the clearing visible: if the first call kept it, the count would become 4
  // and the first digit would stay 7.
  data.passcode_digits[0] = 7;
  data.passcode_count = 3;
  // RIGHT and DOWN in the same frame: DOWN (code 2) comes first.
  latches->RecordPress(kMenuRight);
  // Recorded after RIGHT on purpose, so the result shows that the order of the codes decides and
  // not the order of the presses.
  latches->RecordPress(kMenuDown);
  // The last argument is the call number. Call 0 empties the old entry before it takes a button;
  // the later calls add to what is there.
  ConsolePasscodeEntryUpdate(0, nullptr, false, 0);
  EXPECT_EQ(data.passcode_count, 1u);
  EXPECT_EQ(data.passcode_digits[0], 2);
  // The next frame with no press enters nothing.
  latches->Reset();
  ConsolePasscodeEntryUpdate(0, nullptr, false, 1);
  EXPECT_EQ(data.passcode_count, 1u);
  // Y and the right trigger: 6 and 10.
  for (uint32_t code : {static_cast<uint32_t>(kMenuYButton), static_cast<uint32_t>(kMenuRightTrigger)}) {
    // Resetting before each press lets each call see one button alone, so the count goes from 1 to
    // 2 to 3.
    latches->Reset();
    latches->RecordPress(code);
    ConsolePasscodeEntryUpdate(0, nullptr, false, 2);
  }
  latches->Reset();
  latches->RecordPress(kMenuUp);
  ConsolePasscodeEntryUpdate(0, nullptr, false, 3);
  EXPECT_EQ(data.passcode_count, 4u);
  EXPECT_EQ(data.passcode_digits[1], 6);
  EXPECT_EQ(data.passcode_digits[2], 10);
  EXPECT_EQ(data.passcode_digits[3], 1);
  // A fifth press is left for others to take.
  latches->Reset();
  latches->RecordPress(kMenuLeft);
  ConsolePasscodeEntryUpdate(0, nullptr, false, 4);
  EXPECT_EQ(data.passcode_count, 4u);
  EXPECT_FALSE(latches->IsTaken(kMenuLeft));
  latches->Reset();
  // The shell data is shared by the whole process, so the full entry is emptied for the tests that
  // follow.
  data.passcode_count = 0;
}

// The text depends on the milliseconds modulo 2000, in steps of 500. For 4500 the remainder is
// 500, which gives the second step, two dots. Spaces pad each text to three characters.
TEST(SignInScreensTest, TheCacheDotsCycleEveryTwoSecondsInFourEqualSteps) {
  struct Case {
    uint32_t ms;
    const char16_t* dots;
  };
  const Case cases[] = {{0, u".  "},    {499, u".  "},  {500, u".. "},  {999, u".. "},   {1000, u"..."},
                        {1499, u"..."}, {1500, u"   "}, {1999, u"   "}, {2000, u".  "}, {4500, u".. "}};
  for (const Case& c : cases) EXPECT_EQ(std::u16string(CacheLoadingDots(c.ms)), std::u16string(c.dots)) << c.ms;
}

// Row 0 is the new-account row and the accounts follow from row 1. The result is the row to focus,
// or -1 to leave the focus where it is.
TEST(SignInScreensTest, TheAccountListFocusFollowsTheAccounts) {
  struct Case {
    uint32_t call;
    int32_t focused;
    uint32_t accounts;
    bool listed;
    int32_t focus;
  };
  // Call 1 sets the focus whatever row had it; the later calls here only correct a focus beyond
  // the last account. With three accounts, row 3 gives -1 and row 4 gives 1.
  const Case cases[] = {
      {1, 0, 3, true, 1},    // the second call focuses the first account
      {1, 2, 0, true, 0},    // no account: the new-account row
      {1, 0, 3, false, 0},   // no list held
      {2, 3, 3, true, -1},   // the last account stays
      {2, 4, 3, true, 1},    // past the list after it shrank: row 1
      {5, 1, 0, true, 1},    // the only row past an empty list
      {2, 0, 3, true, -1},   // the new-account row stays
  };
  for (const Case& c : cases)
    EXPECT_EQ(AccountListFocus(c.call, c.focused, c.accounts, c.listed), c.focus)
        << c.call << " " << c.focused << " " << c.accounts;
}

// The name is widened to 16-bit characters, up to its terminator or the sixteenth character,
// whichever comes first. The overlay is held by reference, so each later banner call shows through
// the same variable.
TEST(ShellOverlayTest, TheSignedInBannerCutsANameToSixteenCharacters) {
  SetSignedInBanner("abcdefghijklmnopqrst");
  ShellOverlayState& overlay = ShellOverlay();
  EXPECT_EQ(overlay.banner_state, ShellOverlayState::kBannerSignedIn);
  EXPECT_EQ(std::u16string(overlay.banner_text), u"abcdefghijklmnop");
  // Without the status font the width is 0.
  EXPECT_EQ(overlay.banner_width, 0.0f);
  // A 16-byte name with no terminator is read no further.
  const char full[16] = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N', 'O', 'P'};
  SetSignedInBanner(full);
  EXPECT_EQ(std::u16string(overlay.banner_text), u"ABCDEFGHIJKLMNOP");
  // After this call with true, SilentVisible answers true until ClearSignInSilence is called.
  SetSignInFailedBanner(true);
  EXPECT_EQ(overlay.banner_state, ShellOverlayState::kBannerSignInFailed);
  EXPECT_TRUE(SilentVisible(0, nullptr));
  ClearSignInSilence();
  EXPECT_FALSE(SilentVisible(0, nullptr));
  overlay.banner_state = 0;
}

// Both bars grow linearly over 1000 ms, the top one to 80 and the bottom one to 180, and then
// hold.
TEST(ShellOverlayTest, TheBarsCloseInASecondToEightyAndOneHundredEighty) {
  ShowOverlay();
  struct Step {
    uint32_t ms;
    float top, bottom;
    bool sliding;
  };
  // The times are frame lengths that add up, not points in time. After 500 and 250 the total is
  // 750, so the bars stand at 60 and 135; the next 400 passes 1000 and is held at the full
  // heights, which ends the sliding.
  const Step steps[] = {{0, 0.0f, 0.0f, true}, {500, 40.0f, 90.0f, true}, {250, 60.0f, 135.0f, true},
                        {400, 80.0f, 180.0f, false}, {1000, 80.0f, 180.0f, false}};
  for (const Step& step : steps) {
    UpdateShellOverlay(step.ms);
    EXPECT_FLOAT_EQ(ShellOverlay().bar_heights[0], step.top) << step.ms;
    EXPECT_FLOAT_EQ(ShellOverlay().bar_heights[1], step.bottom) << step.ms;
    EXPECT_EQ(ShellOverlaySliding(), step.sliding) << step.ms;
  }
  // Hiding drops the heights at once, with no further update needed.
  HideOverlay();
  EXPECT_FLOAT_EQ(ShellOverlay().bar_heights[0], 0.0f);
}

TEST(ShellOverlayTest, TheIconsMoveToTheLevelColumnAndShowWhileTheOverlayIsHidden) {
  // In the level layout the icons share one x, and y falls by 20 for each: icon 0 is at 310, icon
  // 1 at 290.
  PlaceNotificationIcons(true);
  const ShellOverlayState& overlay = ShellOverlay();
  for (uint32_t i = 0; i < kNoticeIconCount; ++i) {
    EXPECT_EQ(overlay.icon_x[i], 568.0f) << i;
    EXPECT_EQ(overlay.icon_y[i], 310.0f - 20.0f * static_cast<float>(i)) << i;
  }
  // Outside a level they form a row instead, with x rising by 20 from 100 and y fixed at 50.
  PlaceNotificationIcons(false);
  for (uint32_t i = 0; i < kNoticeIconCount; ++i) {
    EXPECT_EQ(overlay.icon_x[i], 100.0f + 20.0f * static_cast<float>(i)) << i;
    EXPECT_EQ(overlay.icon_y[i], 50.0f) << i;
  }
  HideOverlay();
  CUIManager& ui = CUIManager::Get();
  // The UI manager is shared, so its option bits are kept here and put back before the last
  // update.
  const uint8_t bits = ui.option_bits;
  ui.option_bits = static_cast<uint8_t>(bits | CUIManager::kOptionNoticeKind12);
  UpdateShellOverlay(16);
  EXPECT_TRUE(overlay.icon_shown[kIconGameInvite]);
  EXPECT_FALSE(overlay.icon_shown[kIconFriendRequest]);
  EXPECT_FALSE(overlay.icon_shown[kIconFriendMessage]);
  ui.option_bits = bits;
  // The shown flags are read after an update, so another frame must run before the cleared bit can
  // hide the invitation icon.
  UpdateShellOverlay(16);
  EXPECT_FALSE(overlay.icon_shown[kIconGameInvite]);
}

}  // namespace
