// The front-end data block's text variables: publishing with placeholders,
// the numbered families and the formatted texts.
#include "shell/shell_data.h"

#include <gtest/gtest.h>

#include <string>

#include "core/text/crc_string.h"
#include "platform/region/console_settings.h"
#include "shell/shell_services.h"
#include "ui/ui_registry.h"

namespace {

// Checks the text variables, which are found by the CRC of their names. The publishing calls bind
// names to buffers in the shared shell data, and Text reads a binding back, giving a marker of its
// own for a name that has none, so a missing binding differs from an empty text. The fixture
// clears the bindings around each test but not the shell data, so each test publishes or sets what
// it relies on. Dates, the reset and the difficulty keys are checked by direct calls.
std::u16string Text(const char* name) {
  const char16_t* text = CUIRegistry::Get().FindText(CrcString(0, name));
  return text != nullptr ? std::u16string(text) : std::u16string(u"<unbound>");
}

class ShellDataTest : public ::testing::Test {
 protected:
  void SetUp() override { CUIRegistry::Get().ClearTextVariables(); }
  void TearDown() override { CUIRegistry::Get().ClearTextVariables(); }
};

TEST_F(ShellDataTest, EveryListRowIsBoundWithThePlaceholderAfterTheStateEntryRefresh) {
  PublishEntryTexts();
  PublishAllTextVariables();
  // The names include the last row of several families; the loop further down asks for the next
  // number, so LevelName64 must be bound and LevelName65 must not.
  for (const char* name : {"MPPlayer1", "MPPlayer32", "CampaignName1", "CampaignName16", "ChapterName64",
                           "LevelName17", "LevelName64", "ReplayName8", "BonusMovieName24", "BattleName24", "MessageName32",
                           "ScorePlayerName8", "ConsoleCampaignName16", "OnlineAccount16"})
    EXPECT_EQ(Text(name), u" ---- ") << name;
  // The name rows share the area with the longer rows written after them.
  EXPECT_NE(Text("Player16"), u"<unbound>");
  // The level list's rows reach as far as the list does.
  for (const char* name : {"CampaignName17", "LevelName65", "ChapterName65", "ReplayName9", "Player17", "MPPlayer33"})
    EXPECT_EQ(Text(name), u"<unbound>") << name;
  // A single space and an empty text are both bound values, distinct from an unbound name.
  EXPECT_EQ(Text("ControllerLost"), u" ");
  EXPECT_EQ(Text("OnlineMessageSummary"), u"");
  // The entry texts are the editors' own buffers, published with capacity.
  const CUIValue profile = CUIRegistry::Get().Find(CUIRegistry::kTextVariables, CrcStringConst("CurrentProfile"));
  EXPECT_FALSE(profile.IsNull());
  EXPECT_GT(profile.Capacity(), 16u);
  for (const char* name : {"CurrentCheat", "CurrentReplayName", "LevelName", "LevelDifficulty", "SPPerformance"})
    EXPECT_NE(Text(name), u"<unbound>") << name;
}

TEST_F(ShellDataTest, ListsShareOneAreaSoTheLastPublisherWins) {
  PublishAllTextVariables();
  CShellData& data = CShellData::Get();
  // Nothing is published again after this write. Both names show the new text because they are
  // bound to the same row, not to copies of it.
  CopyRowText(data.name_table.rows[0], kShellRowChars + 1, u"Main", kShellRowChars);
  EXPECT_EQ(Text("CampaignName1"), u"Main");
  EXPECT_EQ(Text("MessageName1"), u"Main");
}

TEST_F(ShellDataTest, FriendRowsTakeFifteenCharactersAndStopAtTwenty) {
  // The index counts from 0 and the name from 1, so 19 becomes Friend20. The 25 characters are cut
  // to the first 15.
  PublishFriendName(19, "AVeryLongPlayerNameIndeed");
  EXPECT_EQ(Text("Friend20"), u"AVeryLongPlayer");
  // Index 20 is one past the last row and must bind nothing.
  PublishFriendName(20, "Beyond");
  EXPECT_EQ(Text("Friend21"), u"<unbound>");
  // Without a name the row is cleared and nothing is published.
  CUIRegistry::Get().ClearTextVariables();
  PublishFriendName(3, nullptr);
  EXPECT_EQ(Text("Friend4"), u"<unbound>");
  EXPECT_EQ(CShellData::Get().name_table.name_rows[3][0], 0);
}

TEST_F(ShellDataTest, TheLevelDateFollowsTheRegionAndShowsBlanksAtDayZero) {
  struct Case {
    uint32_t year, month, day, region;
    const char* expected;
  } cases[] = {
      {2005, 3, 14, platform::kRegionNorthAmerica, "3 - 14 - 2005"},
      {2005, 3, 14, platform::kRegionRestOfWorld, "14 - 3 - 2005"},
      {2005, 3, 14, platform::kRegionJapan, "14 - 3 - 2005"},
      {2005, 3, 0, platform::kRegionNorthAmerica, "_ - _ - _"},
  };
  for (const Case& c : cases) {
    char date[48];
    // North America puts the month first and the other two regions the day, without leading zeros.
    // Day 0 replaces all three numbers, even with a valid month and year.
    FormatLevelDate(c.year, c.month, c.day, c.region, date, sizeof date);
    EXPECT_STREQ(date, c.expected);
  }
}

TEST_F(ShellDataTest, ResetClearsTheFlowStateButKeepsTheSelection) {
  CShellData& data = CShellData::Get();
  data.SetFlag(kShellFlagLevelLoaded, true);
  data.level_picked = 1;
  data.selected_level = 77;
  // All eight bits are set so that the check can tell which ones Reset clears: the low four go and
  // the high four stay, leaving 0xF0.
  data.play_menu_flags = 0xFF;
  data.Reset();
  EXPECT_FALSE(data.Flag(kShellFlagLevelLoaded));
  EXPECT_EQ(data.level_picked, 0);
  EXPECT_EQ(data.selected_level, 77u);
  EXPECT_EQ(data.play_menu_flags, 0xF0);
  EXPECT_FALSE(data.SaveExists());
  EXPECT_TRUE(ShellMovie().done);
}

TEST_F(ShellDataTest, DifficultyTextsFallBackToEasy) {
  EXPECT_STREQ(DifficultyTextKey(0), "UI.Shell.DifficultySelection.Easy");
  EXPECT_STREQ(DifficultyTextKey(1), "UI.Shell.DifficultySelection.Medium");
  EXPECT_STREQ(DifficultyTextKey(2), "UI.Shell.DifficultySelection.Hard");
  // 7 lies outside the three difficulties and gets the same key as 0.
  EXPECT_STREQ(DifficultyTextKey(7), "UI.Shell.DifficultySelection.Easy");
}

}  // namespace
