// The leaderboard view and its screens: the rows built from the online
// manager's answer (names cut, performance, ranks past 999, rows without a
// name), the paging rules on boards of 40, 20 and 5 entries, the friends'
// board from the bottom, and the filter's opacities.
#include <gtest/gtest.h>

#include <string>

#include "core/text/crc_string.h"
#include "online/online_manager.h"
#include "shell/leaderboard_screens.h"
#include "shell/leaderboard_view.h"
#include "ui/ui_list.h"
#include "ui/ui_registry.h"
#include "ui/ui_text.h"
#include "ui/ui_widget.h"

namespace {

// Each char becomes one UTF-16 unit, which is right for the plain ASCII names used here; a
// multi-byte character would come out as several units.
std::u16string Wide(const char* text) {
  std::u16string out;
  for (const char* c = text; *c != 0; ++c) out.push_back(static_cast<char16_t>(*c));
  return out;
}

// The view and the online manager's stats are reached through `Get()` and outlive a test, so both
// are reset before and after each one. A test can then fill the stats as if the service had
// answered and let the view build its rows from them.
class LeaderBoardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CLeaderBoardView::Get().Reset();
    ClearStats();
  }
  void TearDown() override {
    CLeaderBoardView::Get().Reset();
    ClearStats();
  }
  // Clears both counts along with the rows, so that no rebuild reads results left by an earlier
  // test.
  static void ClearStats() {
    CStatsBoard& stats = COnlineManager::Get().stats;
    for (CStatsBoard::Row& row : stats.rows) CStatsBoard::ClearRow(row);
    stats.rows_answered = 0;
    stats.board_size = 0;
  }
  // Result row `i`: a name, rank, missions and performance total.
  static void SetResult(uint32_t i, const char* name, int32_t rank, int64_t missions = 1, int64_t performance = 0) {
    // Fills the row only: the caller still has to set `rows_answered` and `board_size`.
    CStatsBoard::Row& row = COnlineManager::Get().stats.rows[i];
    CStatsBoard::ClearRow(row);
    for (uint32_t c = 0; name[c] != 0 && c < CStatsBoard::kNameChars; ++c) row.name[c] = static_cast<char16_t>(name[c]);
    // The layout of `values` as the tests use it: 0 the missions, 1 to 4 the medals, 5 the
    // reprimands, 6 the performance total, 7 and 8 packed feat counters, and the rank at
    // `kRankIndex`.
    row.values[0] = missions;
    row.values[6] = performance;
    row.values[CStatsBoard::kRankIndex] = rank;
  }
  // A page of `held` named rows from rank `from` on a board of `size`.
  static void SetPage(uint32_t held, int32_t from, uint32_t size) {
    // Ranks run on without a gap and the name repeats the rank: `from` 9 gives p9 with rank 9,
    // then p10 with rank 10.
    for (uint32_t i = 0; i < held; ++i) SetResult(i, ("p" + std::to_string(from + static_cast<int32_t>(i))).c_str(), from + static_cast<int32_t>(i));
    COnlineManager::Get().stats.rows_answered = held;
    COnlineManager::Get().stats.board_size = size;
  }
};

TEST_F(LeaderBoardTest, RowsTakeNamesPerformanceMedalsAndFeatsAndSkipNamelessResults) {
  SetResult(0, "a-very-long-player", 1, 3, 250);
  // Stands between two named results, so the test sees the gap closed: `zero`, result 2, becomes
  // view row 1.
  SetResult(1, "", 2);
  SetResult(2, "zero", 3, 0, 40);
  CStatsBoard::Row& first = COnlineManager::Get().stats.rows[0];
  for (uint32_t m = 0; m < 5; ++m) first.values[1 + m] = 10 + m;
  // Counters of feats 0 and 5 above 0 (four 16-bit counters a value, the
  // first in the top bits).
  first.values[7] = int64_t{2} << 48;
  // Value 8 holds the counters of feats 4 to 7. A shift by 32 reaches the second counter from the
  // top, so this is feat 4 + 1 = 5; the 7 is its count, not its index.
  first.values[8] = int64_t{7} << 32;
  COnlineManager::Get().stats.rows_answered = 3;
  COnlineManager::Get().stats.board_size = 3;
  CLeaderBoardView& view = CLeaderBoardView::Get();
  view.RebuildLeaderBoardRows();
  ASSERT_EQ(view.rowCount, 2);
  const CLeaderBoardRow& row = view.rows[0];
  EXPECT_EQ(std::u16string(row.name), Wide("a-very-long-pla"));
  // The performance is the average over the missions: 250 / 3 = 83.33, shown without the fraction.
  EXPECT_EQ(std::u16string(row.performance), u"83%");
  EXPECT_EQ(row.medals[0], 10);
  EXPECT_EQ(row.medals[3], 13);
  EXPECT_EQ(row.reprimands, 14);
  ASSERT_EQ(row.feat_count, 2);
  EXPECT_EQ(row.feats[0], 0);
  EXPECT_EQ(row.feats[1], 5);
  // No mission counted: no division.
  EXPECT_EQ(std::u16string(view.rows[1].name), u"zero");
  EXPECT_EQ(std::u16string(view.rows[1].performance), u"-");
}

// The two cursor moves answer true when the page held can serve the move, also at the ends of the
// board where nothing moves. They answer false when another page is needed, and then `pageChanged`
// is 1.
TEST_F(LeaderBoardTest, PagingFollowsTheBoardAndNeverStartsAboveItsTop) {
  struct Case {
    const char* what;
    // `first` and `cursor` count entries of the whole board from 0, while `v` is the row inside
    // the page, so each case starts with v = cursor - first, as in 39 - 24 = 15. After a page
    // change this need not hold: first 8 and cursor 16 go with a `v` still at 15.
    int32_t total, first, rows, cursor, v;
    bool down;
    bool answer;
    int32_t first_after, cursor_after, v_after;
    uint8_t page_changed;
  } cases[] = {
      {"down within the page", 40, 0, 16, 3, 3, true, true, 0, 4, 4, 0},
      {"down past the page of a 40-entry board", 40, 0, 16, 15, 15, true, false, 8, 16, 15, 1},
      {"down on the last entry", 40, 24, 16, 39, 15, true, true, 24, 39, 15, 0},
      {"down past the page near the end", 20, 12, 4, 15, 3, true, false, 12, 16, 3, 1},
      {"down past a short board's page", 5, 0, 3, 2, 2, true, false, 0, 3, 2, 1},
      {"up on the first entry", 40, 0, 16, 0, 0, false, true, 0, 0, 0, 0},
      {"up within the page", 40, 8, 16, 12, 4, false, true, 8, 11, 3, 0},
      {"up on the first row of a page from 4", 40, 4, 16, 4, 0, false, false, 0, 3, 0, 1},
  };
  for (const Case& c : cases) {
    CLeaderBoardView& view = CLeaderBoardView::Get();
    // Without the reset `pageChanged` would stay 1 after a paging case and spoil the next case
    // that expects 0.
    view.Reset();
    view.total = c.total;
    view.first = c.first;
    view.rowCount = c.rows;
    view.cursor = c.cursor;
    // The moves change `v` through a reference, so they get a copy of the constant case's value.
    int32_t v = c.v;
    const bool answer = c.down ? view.LeaderBoardCursorDown(v) : view.LeaderBoardCursorUp(v);
    EXPECT_EQ(answer, c.answer) << c.what;
    EXPECT_EQ(view.first, c.first_after) << c.what;
    EXPECT_EQ(view.cursor, c.cursor_after) << c.what;
    EXPECT_EQ(v, c.v_after) << c.what;
    EXPECT_EQ(view.pageChanged, c.page_changed) << c.what;
  }
}

TEST_F(LeaderBoardTest, AllPlayersPagesStartAtTheirFirstRankAndAFriendsBoardFromTheBottomShowsItsLastSixteen) {
  CLeaderBoardView& view = CLeaderBoardView::Get();
  // All players: the page from rank 9 of 40.
  SetPage(16, 9, 40);
  // With `jump` set, the rebuild puts the cursor on the page's last row: entries 8 to 23 are held,
  // so it lands on 23.
  view.jump = 1;
  view.RebuildLeaderBoardRows();
  EXPECT_EQ(view.total, 40);
  // Ranks count from 1 and entries from 0, so the page from rank 9 starts at entry 8.
  EXPECT_EQ(view.first, 8);
  EXPECT_EQ(view.rowCount, 16);
  EXPECT_EQ(view.cursor, 8 + 16 - 1);
  // A bad answer's rank never starts the page above the top.
  SetPage(3, -1, 3);
  // Rank -1 less 1 would start the page at -2; the rebuild holds it at 0.
  view.RebuildLeaderBoardRows();
  EXPECT_EQ(view.first, 0);
  // Friends: 20 rows held, from the bottom.
  SetPage(20, 1, 0);
  view.scope = 1;
  view.filter = 2;
  view.jump = 1;
  view.first = 0;
  view.RebuildLeaderBoardRows();
  // `board_size` is 0 here, so the total has to come from the 20 rows held.
  EXPECT_EQ(view.total, 20);
  // The last sixteen of 20 entries start at 20 - 16 = 4, which is why the ranks below run from 5
  // to 20.
  EXPECT_EQ(view.first, 4);
  EXPECT_EQ(view.cursor, 19);
  ASSERT_EQ(view.rowCount, 16);
  EXPECT_EQ(view.rows[0].rank, 5);
  EXPECT_EQ(view.rows[15].rank, 20);
  // The rebuild uses the jump up, so it applies to one rebuild only.
  EXPECT_EQ(view.jump, 0);
}

// A display-list screen as the layout holds it: child 0 keeps the row
// template at child 4, child 1 is the list.
struct BoardScreen {
  CUIWidget* page = CreateUIWidget(CUIWidget::kKindPage);
  CUIList* list = nullptr;
  BoardScreen() {
    CUIWidget* holder = CreateUIWidget(CUIWidget::kKindWidget);
    // The order of the `AddChild` calls fixes every index: these four fillers put the row template
    // at child 4.
    for (int i = 0; i < 4; ++i) holder->AddChild(CreateUIWidget(CUIWidget::kKindWidget));
    CUIWidget* row = CreateUIWidget(CUIWidget::kKindWidget);
    row->AddChild(CreateUIWidget(CUIWidget::kKindBoundText));
    row->AddChild(CreateUIWidget(CUIWidget::kKindBoundText));
    CUIWidget* medals = CreateUIWidget(CUIWidget::kKindWidget);
    for (int k = 0; k < 4; ++k) {
      CUIWidget* cell = CreateUIWidget(CUIWidget::kKindWidget);
      cell->AddChild(CreateUIWidget(CUIWidget::kKindBoundText));
      medals->AddChild(cell);
    }
    row->AddChild(medals);
    CUIWidget* reprimands = CreateUIWidget(CUIWidget::kKindWidget);
    reprimands->AddChild(CreateUIWidget(CUIWidget::kKindBoundText));
    row->AddChild(reprimands);
    // This plain widget keeps the rank text added after it at child 5, where `Cell(row, 5)` looks
    // for it.
    row->AddChild(CreateUIWidget(CUIWidget::kKindWidget));
    row->AddChild(CreateUIWidget(CUIWidget::kKindBoundText));
    holder->AddChild(row);
    page->AddChild(holder);
    list = static_cast<CUIList*>(CreateUIWidget(CUIWidget::kKindList));
    page->AddChild(list);
  }
  ~BoardScreen() { delete page; }
  // The cast isn't checked, so `child` must be 0, 1 or 5, the row's bound texts; children 2 to 4
  // are plain widgets.
  CUIBoundText* Cell(int32_t row, int32_t child) const {
    return static_cast<CUIBoundText*>(CUIWidget::GetChild(CUIWidget::GetChild(list, row), child));
  }
};

TEST_F(LeaderBoardTest, TheBoardListShowsRanksUpTo999AsNumbersAndAboveAs999Plus) {
  SetResult(0, "ace", 999);
  SetResult(1, "next", 1000);
  COnlineManager::Get().stats.rows_answered = 2;
  COnlineManager::Get().stats.board_size = 1200;
  BoardScreen screen;
  // No rebuild is called before this: the update itself takes the results into the view's rows and
  // fills the list.
  LBDisplayListUpdate(0, screen.list, false, 0);
  ASSERT_EQ(screen.list->ChildCount(), 2);
  EXPECT_EQ(screen.Cell(0, 5)->binding_type, 0u);
  // Compares addresses: the registry points at the view's own field, not at a copy. The names
  // count rows from 1, so `LBPlayerRank1` belongs to row 0.
  EXPECT_EQ(CUIRegistry::Get().FindNumber(CrcString(0, "LBPlayerRank1")), &CLeaderBoardView::Get().rows[0].rank);
  EXPECT_EQ(screen.Cell(1, 5)->binding_type, 2u);
  const char16_t* above = CUIRegistry::Get().FindText(CrcString(0, "LBPlayerRank2"));
  ASSERT_NE(above, nullptr);
  EXPECT_EQ(std::u16string(above), u"999+");
  EXPECT_EQ(std::u16string(CUIRegistry::Get().FindText(CrcString(0, "LBPlayerName2"))), u"next");
  // Row and medal both count from 1 in the name, so 2_4 is row 1, medal 3.
  EXPECT_EQ(CUIRegistry::Get().FindNumber(CrcString(0, "LBPlayerMedal2_4")), &CLeaderBoardView::Get().rows[1].medals[3]);
  // The page's rows show by the list window; the empty text hides.
  UIVisibleCallback empty = CUIRegistry::Get().FindVisible(CrcString(0, "LBListNotVisible"));
  ASSERT_NE(empty, nullptr);
  EXPECT_FALSE(empty(0, nullptr));
}

TEST_F(LeaderBoardTest, WithoutRowsTheEmptyTextShowsAndThePlayerInfoHeadingIsEmpty) {
  CLeaderBoardView& view = CLeaderBoardView::Get();
  view.singleUser = 1;
  CUIWidget* screen = CreateUIWidget(CUIWidget::kKindPage);
  LBPlayerInfoUpdate(0, screen, false, 0);
  const char16_t* heading = CUIRegistry::Get().FindText(CrcString(0, "LBPlayerInfoHeading"));
  ASSERT_NE(heading, nullptr);
  // Without a player the heading is still registered, as an empty string and not as null.
  EXPECT_EQ(heading[0], 0);
  UIVisibleCallback empty = CUIRegistry::Get().FindVisible(CrcString(0, "LBListNotVisible"));
  UIVisibleCallback exists = CUIRegistry::Get().FindVisible(CrcString(0, "LBPlayerExists"));
  ASSERT_NE(empty, nullptr);
  ASSERT_NE(exists, nullptr);
  EXPECT_TRUE(empty(0, nullptr));
  EXPECT_FALSE(exists(0, nullptr));
  delete screen;
}

TEST_F(LeaderBoardTest, TheFilterHighlightsItsScopeAndStartAndDimsAroundMeWithoutARank) {
  struct Case {
    int32_t scope, filter, local_rank;
    // Alphas in child order. The chosen scope lights child `scope` and the chosen start lights
    // child 4 + `filter`: scope 1 with filter 2 gives 0xFF on children 1 and 6. Child 5 falls to
    // 0x28 when the local rank is -1.
    uint8_t alpha[8];
    bool around_selectable;
  } cases[] = {
      {1, 2, -1, {0x8C, 0xFF, 0, 0, 0x8C, 0x28, 0xFF, 0x8C}, false},
      {1, 2, 7, {0x8C, 0xFF, 0, 0, 0x8C, 0x8C, 0xFF, 0x8C}, true},
      {0, 1, 7, {0xFF, 0x8C, 0, 0, 0x8C, 0xFF, 0x8C, 0x8C}, true},
  };
  for (const Case& c : cases) {
    CUIList* list = static_cast<CUIList*>(CreateUIWidget(CUIWidget::kKindList));
    for (int i = 0; i < 8; ++i) list->AddChild(CreateUIWidget(CUIWidget::kKindWidget));
    CLeaderBoardView& view = CLeaderBoardView::Get();
    view.scope = c.scope;
    view.filter = c.filter;
    view.localRank = c.local_rank;
    // A heading selected: the focus moves to the confirmation.
    CUIWidget::FocusChild(list, 3);
    LBFilterUpdate(0, list, false, 1);
    for (int i = 0; i < 8; ++i)
      EXPECT_EQ(CUIWidget::GetChild(list, i)->Colour() >> 24, c.alpha[i]) << "scope " << c.scope << " child " << i;
    // Dimming alone would leave the entry open to the cursor, so the selectable flag has to go
    // with it.
    EXPECT_EQ((CUIWidget::GetChild(list, 5)->Flags() & CUIWidget::kFlagSelectable) != 0, c.around_selectable);
    EXPECT_EQ(list->GetSelection(), 7);
    delete list;
  }
}

}  // namespace
