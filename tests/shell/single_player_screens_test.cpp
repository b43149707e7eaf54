// The single-player selection rules: unlocked levels, the row window, the
// fade and the names registered for the screens.
#include "shell/single_player_screens.h"

#include <gtest/gtest.h>

#include "app/profile/campaign_list.h"
#include "app/profile/campaign_test_files.h"
#include "content/campaign_writer.h"
#include "core/locale/language.h"
#include "core/text/crc_string.h"
#include "platform/fs/temp_drive_fixture.h"
#include "shell/list_windows.h"
#include "shell/shell_data.h"
#include "ui/ui_registry.h"

namespace {

// Signed in and without the cheat, the result is the run of set bits from bit 0, plus one. Mask
// 0b101 has a run of one, since bit 1 is clear, and so gives 2. Only sixteen bits count, so a full
// 32-bit mask still gives 17, and the four levels passed in do not cap it. The cheat returns that
// level count instead, and a player who is not signed in gets 1.
TEST(SinglePlayerScreens, UnlockedLevelsCountTheCompletedRunFromTheFirstLevel) {
  struct Case {
    bool signed_in;
    uint32_t mask;
    bool cheat;
    uint32_t expected;
  } cases[] = {
      {true, 0, false, 1},       {true, 0b101, false, 2}, {false, 0xFFFF, false, 1},
      {true, 0, true, 4},        {true, 0xFFFF, false, 17}, {true, 0xFFFFFFFFu, false, 17},
  };
  for (const Case& c : cases)
    EXPECT_EQ(UnlockedLevelCount(c.signed_in, c.mask, c.cheat, 4), c.expected)
        << c.signed_in << " " << c.mask << " " << c.cheat;
}

// The product is cut to a whole number and the sum wraps at 256. For 33 ms, 5.61 becomes 5 and 250
// reaches 255; for 40 ms, 6.8 becomes 6 and the sum of 256 wraps to 0.
TEST(SinglePlayerScreens, TheFadeAddsSeventeenHundredthsOfTheMillisecondsInEightBits) {
  EXPECT_EQ(FadeAlpha(250, 33), 255);
  EXPECT_EQ(FadeAlpha(250, 40), 0);
  EXPECT_EQ(FadeAlpha(0, 0), 0);
}

class LongLevelListTest : public TempDriveTest {
 protected:
  // The campaign list and the language outlive a single test, so both are undone here before the
  // base class takes down its drives.
  void TearDown() override {
    DestroyCampaignList();
    SetLanguage(language_);
    TempDriveTest::TearDown();
  }
  // Read when the fixture is constructed, before the test body switches to English, so it holds
  // the language to restore.
  uint32_t language_ = GetLanguage();
};

TEST_F(LongLevelListTest, EveryRowOfALongLevelListShowsItsName) {
  // A campaign of one chapter with twenty levels: 22 rows with headings.
  SetLanguage(kLanguageEnglish);
  std::vector<std::string> levels;
  for (int i = 1; i <= 20; ++i) levels.push_back("long" + std::to_string(i));
  const std::vector<uint8_t> bytes = BuildCampaignFile(campaign_test::MakeCampaign("Long", {levels}));
  ASSERT_FALSE(bytes.empty());
  WriteHost('D', "Campaigns/long.cam", std::string(bytes.begin(), bytes.end()));
  // The index must name the campaign file, and both must be on the drive before BuildCampaignList
  // runs.
  WriteHost('D', "Campaigns/Campaigns.ini", "long.cam\n");
  BuildCampaignList(0);
  ASSERT_EQ(CCampaignList::Get().GetCount(), 1u);
  LevelListRow rows[kShellLevelListRows];
  ASSERT_EQ(BuildLevelListRows(rows, kShellLevelListRows), 22u);
  // Two of the 22 rows are headings, so the last row, index 21, is level 20. Level numbers start
  // at 1, and the level id is the checksum of the level's name.
  EXPECT_EQ(rows[21].kind, 2);
  EXPECT_EQ(rows[21].number, 20u);
  EXPECT_EQ(rows[21].level_id, CrcStringConst("long20"));
  const CShellData& data = CShellData::Get();
  // These names are indexed by level without the headings: level 20 is at 19 here but at 21 in the
  // rows above.
  EXPECT_EQ(std::u16string(data.level_rows[16]), u"long17");
  EXPECT_EQ(std::u16string(data.level_rows[19]), u"long20");
}

// The window starts at row 0 until the selection passes row 7, then moves just far enough to keep
// it last. With row 8 of nine selected it covers rows 1 to 8, so row 0 is hidden. A row at or past
// the length is not shown, and a selection of -1 leaves the window at the top.
TEST(ListWindows, EightRowsShowWithTheSelectionKeptAtTheBottom) {
  struct Case {
    int32_t row, length, selected;
    bool shown;
  } cases[] = {
      {0, 8, 0, true},  {7, 8, 7, true},  {8, 9, 0, false}, {8, 9, 8, true},
      {0, 9, 8, false}, {1, 9, 8, true},  {3, 3, 0, false}, {0, 1, -1, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RowInWindow(c.row, c.length, c.selected), c.shown) << c.row << " " << c.length << " " << c.selected;
}

// Lookups take a checksum and not the text, so a name in another letter case must lead to the same
// callback.
TEST(ListWindows, TheScreensNamesAreRegisteredWhateverTheirLetterCase) {
  CUIRegistry& registry = CUIRegistry::Get();
  for (const char* name : {"LevelLoadingUpdate", "CampaignSelectorUpdate", "RestartSelectorUpdate",
                           "DifficultySelectorUpdate", "MusicSliderUpdate", "BrightnessSliderUpdate",
                           "VibrateUpdate", "ProfileListUpdate", "ScrollBarUpUpdate", "SelectorLeftUpdate"})
    EXPECT_NE(registry.FindUpdate(CrcString(0, name)), nullptr) << name;
  for (const char* name : {"levelvisible", "CAMPAIGNVISIBLE", "ProfileVisible", "ConsoleVisible", "GoreVisible"})
    EXPECT_NE(registry.FindVisible(CrcString(0, name)), nullptr) << name;
  // A layout may name a render callback in any case.
  EXPECT_EQ(registry.FindRender(CrcString(0, "mainmenurender")), registry.FindRender(CrcStringConst("MainMenuRender")));
  // The comparison above would also hold if both lookups found nothing; this rules that out.
  EXPECT_NE(registry.FindRender(CrcString(0, "mainmenurender")), nullptr);
  EXPECT_NE(registry.FindTextEntryAction(CrcStringConst("AddProfile")), nullptr);
  // One body under the thirteen up-arrow names.
  const UIVisibleCallback up = registry.FindVisible(CrcStringConst("ProfileUpArrowVisible"));
  for (const char* name : {"SPCampaignUpVisible", "RestartUpArrowVisible", "ChooseAccountUpArrowVisible"})
    EXPECT_EQ(registry.FindVisible(CrcString(0, name)), up) << name;
  // Both names lead to one callback, so a change to it affects the single-player and the
  // multiplayer list alike.
  EXPECT_EQ(registry.FindVisible(CrcStringConst("LevelVisible")), registry.FindVisible(CrcStringConst("MPLevelVisible")));
  // The multiplayer level list's down arrow counts the level list's rows as
  // the restart list's does.
  ASSERT_NE(registry.FindVisible(CrcStringConst("MPLevelDownArrowVisible")), nullptr);
  EXPECT_EQ(registry.FindVisible(CrcStringConst("MPLevelDownArrowVisible")),
            registry.FindVisible(CrcStringConst("RestartDownArrowVisible")));
}

}  // namespace
