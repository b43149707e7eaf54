// The CustomMatch criteria and the game lists: the quality bands from the
// probe's two round trips, the criteria's wrapping steps (left wins), the
// rows of the local-link list (16 at most, "?" and the great quality for a
// game without a level) and the scroll marker with 8 games.
#include <gtest/gtest.h>

#include <string>

#include "core/text/crc_string.h"
#include "input/input_map_table.h"
#include "net/net_session.h"
#include "shell/custom_match_screens.h"
#include "shell/match_options.h"
#include "shell/shell_data.h"
#include "ui/button_latches.h"
#include "ui/ui_list.h"
#include "ui/ui_manager.h"
#include "ui/ui_registry.h"
#include "ui/ui_text.h"
#include "ui/ui_widget.h"

namespace {

// The worse of the two round trips decides. Quality 4 needs at most 80 for the first and 120 for
// the second, 3 allows up to 200, 2 up to 300, and anything above is 1. So (10, 301) is 1 in spite
// of its short first value, and each limit itself still belongs to the better band.
TEST(CustomMatchQuality, BandsFromTheTwoRoundTrips) {
  struct Case {
    uint32_t a, b, quality;
  } cases[] = {
      {80, 120, 4}, {81, 120, 3}, {80, 121, 3}, {201, 10, 2}, {10, 301, 1},
      {300, 300, 2}, {200, 200, 3}, {0, 0, 4}, {0xFFFF, 10, 1},
      // (minimum, median) pairs of the session search's ranking.
      {50, 100, 4}, {81, 100, 3}, {50, 121, 3}, {201, 50, 2}, {301, 10, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(ProbeQuality(c.a, c.b), c.quality) << c.a << " " << c.b;
}

TEST(CustomMatchCriteria, StepsWrapAndLeftWinsOverRight) {
  struct Case {
    uint32_t index, value;
    bool left, right;
    uint32_t after;
  } cases[] = {
      {1, 4, false, true, 0},  // connection quality at its maximum, right: any
      {2, 0, true, false, 3},  // player rankings at any, left: the widest
      {0, 1, true, true, 0},   // both in one frame: left
      {6, 2, false, false, 2},
      {3, 9, false, true, 1},  // a damaged value counts as any
  };
  // The maximum comes from the criterion's index, so the wrap differs by row: criterion 1 goes
  // from 4 to 0, while criterion 2 goes from 0 to 3. The value 9 is first taken as 0 and then
  // stepped right to 1.
  for (const Case& c : cases)
    EXPECT_EQ(StepCustomMatchCriterion(c.value, CustomMatchCriterionMaximum(c.index), c.left, c.right), c.after)
        << c.index;
  EXPECT_STREQ(CustomMatchValueKey(1, 0), "UI.Shell.Console.CustomMatchSettings.Any");
  EXPECT_STREQ(CustomMatchValueKey(2, 3), "UI.Shell.Console.CustomMatchSettings.RankingWide");
  // Criterion 2 ends at 3, so the value 4 has no text key and gives null; the same holds for the
  // variable of criterion 7.
  EXPECT_EQ(CustomMatchValueKey(2, 4), nullptr);
  EXPECT_EQ(CustomMatchCriterionVariable(7), nullptr);
}

// The unfocused update has to run first, because the focused one takes both presses and would
// leave nothing to show that an unfocused row ignores them.
TEST(CustomMatchCriteria, AFocusedRowTakesBothPressesAndPublishesItsText) {
  CButtonLatches* latches = CButtonLatches::Create();
  latches->Reset();
  MatchOptions& options = ShellMatchOptions();
  // The options are shared with the other tests, so the choice is kept here and put back at the
  // end.
  const uint32_t saved = options.SearchChoice(1);
  options.SetSearchChoice(1, 4);
  latches->RecordPress(kMenuLeft);
  latches->RecordPress(kMenuRight);
  // Not focused: nothing.
  CustomMatchCriterionUpdate(1, nullptr, false);
  EXPECT_EQ(options.SearchChoice(1), 4u);
  CustomMatchCriterionUpdate(1, nullptr, true);
  // Both presses are waiting and left wins: 4 - 1 = 3.
  EXPECT_EQ(options.SearchChoice(1), 3u);
  EXPECT_TRUE(latches->IsTaken(kMenuLeft));
  // The losing press is taken too; if it stayed, a later update could step the value back.
  EXPECT_TRUE(latches->IsTaken(kMenuRight));
  EXPECT_NE(CUIRegistry::Get().FindText(CrcString(0, "MPOPConnectionQuality")), nullptr);
  options.SetSearchChoice(1, saved);
  latches->Reset();
}

// Current screen and session list are global state: the screen is saved and put back, and the list
// is emptied before and after each test.
class LocalLinkListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_screen_ = CUIManager::Get().current_screen;
    CUIManager::Get().current_screen = 104;
    CNetSession::Get().session_list.Clear();
  }
  void TearDown() override {
    CUIManager::Get().current_screen = saved_screen_;
    CNetSession::Get().session_list.Clear();
  }
  // The count is stored as given, even above kRecords, while the loop fills no more than kRecords
  // records. Game i is named "game " plus the letter 'a' + i, has i + 1 players and is closed when
  // i is odd.
  static void Announce(uint32_t count) {
    CSessionList& list = CNetSession::Get().session_list;
    list.count = count;
    for (uint32_t i = 0; i < count && i < CSessionList::kRecords; ++i) {
      SessionListRecord& record = list.records[i];
      record = SessionListRecord{};
      const std::u16string name = u"game " + std::u16string(1, static_cast<char16_t>(u'a' + i));
      // Only the characters are copied, so the end of the name relies on the fresh record assigned
      // above.
      for (size_t c = 0; c < name.size(); ++c) record.name[c] = name[c];
      record.players = i + 1;
      record.maximum = 8;
      record.closed = i % 2;
      record.level_id = 0;
    }
  }
  uint32_t saved_screen_ = 0;
};

TEST_F(LocalLinkListTest, RowsAreBuiltFromTheTemplateWithTheirTextsAndAtMostSixteen) {
  Announce(16);
  // The order of the page's children matters: the list, a plain widget, then the template row with
  // its five bound texts, from which the list's rows are built.
  CUIWidget* page = CreateUIWidget(CUIWidget::kKindPage);
  CUIList* list = static_cast<CUIList*>(CreateUIWidget(CUIWidget::kKindList));
  page->AddChild(list);
  page->AddChild(CreateUIWidget(CUIWidget::kKindWidget));
  CUIWidget* row = CreateUIWidget(CUIWidget::kKindWidget);
  for (int i = 0; i < 5; ++i) row->AddChild(CreateUIWidget(CUIWidget::kKindBoundText));
  page->AddChild(row);
  LANGameUpdate(0, list, false, 0);
  ASSERT_EQ(list->ChildCount(), 16);
  const CUIBoundText* count = static_cast<const CUIBoundText*>(CUIWidget::GetChild(CUIWidget::GetChild(list, 2), 1));
  EXPECT_EQ(count->binding_type, 0u);
  const int32_t* players = CUIRegistry::Get().FindNumber(CrcString(0, "OPPlayerCount3"));
  ASSERT_NE(players, nullptr);
  // The numbers in the published names count from 1: "OPPlayerCount3" is the record at index 2,
  // which has 2 + 1 = 3 players.
  EXPECT_EQ(*players, 3);
  const char16_t* level = CUIRegistry::Get().FindText(CrcString(0, "OPLevelName1"));
  ASSERT_NE(level, nullptr);
  // The announced games have level id 0, so no level is found and the text is "?".
  EXPECT_EQ(std::u16string(level), u"?");
  const char16_t* name = CUIRegistry::Get().FindText(CrcString(0, "CustomMatch2"));
  ASSERT_NE(name, nullptr);
  // Number 2 is the record at index 1, so its letter is 'a' + 1 = 'b'.
  EXPECT_EQ(std::u16string(name), u"game b");
  // A 17th announcement is never listed.
  Announce(20);
  LANGameUpdate(0, list, false, 1);
  EXPECT_EQ(list->ChildCount(), 16);
  // The list and the template row hang below the page, so they are not deleted separately.
  delete page;
}

TEST_F(LocalLinkListTest, TheScrollMarkerShowsWithEightGamesAndTheLockIconsFollowTheirGame) {
  UIVisibleCallback scroll = CUIRegistry::Get().FindVisible(CrcString(0, "LANScrollVisible"));
  UIVisibleCallback lock = CUIRegistry::Get().FindVisible(CrcString(0, "LANGameLockVisible"));
  UIVisibleCallback open = CUIRegistry::Get().FindVisible(CrcString(0, "LANGameUnLockVisible"));
  ASSERT_NE(scroll, nullptr);
  ASSERT_NE(lock, nullptr);
  ASSERT_NE(open, nullptr);
  Announce(7);
  // Seven games are one short of the limit, so the marker stays hidden; the eighth shows it.
  EXPECT_FALSE(scroll(0, nullptr));
  Announce(8);
  EXPECT_TRUE(scroll(0, nullptr));
  // Row r's icon shows game r - 1: row 2 is the second game (closed).
  CUIWidget* list = CreateUIWidget(CUIWidget::kKindList);
  CUIWidget* icons[3] = {};
  // Each icon sits two levels below the list, in a holder inside its row. The callbacks get only
  // the icon, so its place in this tree has to tell them the row.
  for (int r = 0; r < 3; ++r) {
    CUIWidget* row = CreateUIWidget(CUIWidget::kKindWidget);
    CUIWidget* holder = CreateUIWidget(CUIWidget::kKindWidget);
    icons[r] = CreateUIWidget(CUIWidget::kKindImage);
    holder->AddChild(icons[r]);
    row->AddChild(holder);
    list->AddChild(row);
  }
  // Row 0 has no game, so neither icon shows; a row without a game must not count as open.
  EXPECT_FALSE(lock(0, icons[0]));
  EXPECT_FALSE(open(0, icons[0]));
  EXPECT_FALSE(lock(0, icons[1]));
  // Row 1 is the record at index 0, and 0 % 2 = 0 makes it open.
  EXPECT_TRUE(open(0, icons[1]));
  // Row 2 is the record at index 1, and 1 % 2 = 1 makes it closed.
  EXPECT_TRUE(lock(0, icons[2]));
  delete list;
}

}  // namespace
