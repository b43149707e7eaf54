// The leaderboard screens' callbacks: the campaign list, the board's page
// with its paging, the player's detail with the feats earned, the filter's
// highlights, and their row, arrow and empty-list predicates.
#include "shell/leaderboard_screens.h"

#include <cstdio>

#include "app/profile/campaign_list.h"
#include "core/debug/log.h"
#include "core/locale/localized_text.h"
#include "core/text/crc_string.h"
#include "input/input_map_table.h"
#include "online/online_manager.h"
#include "rules/feats.h"
#include "rules/score_keeper.h"
#include "shell/leaderboard_view.h"
#include "shell/list_windows.h"
#include "shell/medal_screens.h"
#include "shell/score_summary.h"
#include "shell/shell_data.h"
#include "ui/button_latches.h"
#include "ui/ui_callback_registration.h"
#include "ui/ui_list.h"
#include "ui/ui_text.h"
#include "ui/ui_widget.h"

namespace {

unsigned char g_leaderboard_screens_token;
// Rows shown at once. A list's row predicate and its down arrow must be given the same window, or
// the arrow stops agreeing with the rows in view.
constexpr int32_t kRowWindow = 7;
constexpr int32_t kFeatWindow = 4;
constexpr uint32_t kBoardTextChars = kShellRowChars;

// Storage behind the screens' texts.
char16_t g_campaign_name[kBoardTextChars + 1] = {};
char16_t g_list_heading[kBoardTextChars + 1] = {};
char16_t g_no_text[1] = {};
char16_t g_rank_above[] = u"999+";
// The row the player-info screen shows, -1 for none.
int32_t g_shown_row = -1;

CLeaderBoardView& View() { return CLeaderBoardView::Get(); }

void CopyBoardText(char16_t* out, const char16_t* text) { CopyRowText(out, kBoardTextChars + 1, text, kBoardTextChars); }


// Points a bound text at a variable of the text (2) or integer (0) map.
void BindCell(CUIWidget* cell, const char* name, uint32_t binding_type) {
  // Null and cells of another kind are ignored, which lets callers pass GetChild results unchecked
  // and makes the cast below valid.
  if (cell == nullptr || cell->Kind() != CUIWidget::kKindBoundText) return;
  CUIBoundText* text = static_cast<CUIBoundText*>(cell);
  text->binding_type = binding_type;
  text->SetBindingName(CrcString(0, name));
}
// The type must match the way the name was published: 0 goes with PublishShellInteger and 2 with
// PublishShellText.
constexpr uint32_t kBindInteger = 0;
constexpr uint32_t kBindText = 2;

// Hands the row's visibility to a predicate looked up by name, so the name has to be one
// registered in RegisterLeaderBoardNames.
void ByWindow(CUIWidget* row, const char* predicate) {
  row->SetVisibilityMode(CUIWidget::kByCallback);
  row->SetVisibleCallback(CrcString(0, predicate));
}


// Asks whether a row falls in the window that goes with its list's current selection, using the
// row's position among its siblings. The answer follows the selection without the rows being
// rebuilt. A row without a parent is hidden.
bool RowWindow(const CUIWidget* row, int32_t length, int32_t window) {
  const CUIWidget* list = row != nullptr ? row->Parent() : nullptr;
  if (list == nullptr) return false;
  return ScoreRowVisible(CUIWidget::IndexInParent(row), length, CUIWidget::GetListSelection(list), window);
}

// A row's name for the log (characters outside ASCII as '?').
const char* NarrowName(const char16_t* name, char (&out)[CLeaderBoardRow::kNameChars + 1]) {
  uint32_t c = 0;
  // Works on UTF-16 units, so a character made of two units gives two question marks. Stopping at
  // kNameChars leaves the last element of `out` for the terminator when the name fills its field.
  for (; c < CLeaderBoardRow::kNameChars && name[c] != 0; ++c) out[c] = name[c] < 0x80 ? static_cast<char>(name[c]) : '?';
  out[c] = 0;
  return out;
}

const CLeaderBoardRow* ShownRow() { return View().Row(g_shown_row); }
int32_t ShownFeatCount() {
  const CLeaderBoardRow* row = ShownRow();
  return row != nullptr ? row->feat_count : 0;
}

bool LBCampaignVisible(uint32_t, CUIWidget* row) {
  return row != nullptr && row->Parent() != nullptr && RowWindow(row, row->Parent()->ChildCount(), kRowWindow);
}
bool LBCampaignSelectionDownArrowVisible(uint32_t, CUIWidget* arrow) {
  return ListHasRowsBelow(arrow, static_cast<int32_t>(CCampaignList::Get().GetCount()), kRowWindow);
}
bool LBDisplayListPlayerVisible(uint32_t, CUIWidget* row) { return RowWindow(row, View().rowCount, kRowWindow); }
bool LBDisplayListDownArrowVisible(uint32_t, CUIWidget* arrow) {
  const CLeaderBoardView& view = View();
  // The first test covers this page's rows below the window, the second the rest of the board:
  // with a total of 50 the arrow stays until the cursor reaches 49.
  return ListHasRowsBelow(arrow, view.rowCount - 1, kRowWindow) ||
         static_cast<uint32_t>(view.cursor) < static_cast<uint32_t>(view.total - 1);
}
bool LBDisplayListUpArrowVisible(uint32_t frame_time, CUIWidget* arrow) {
  // A page that starts past the board's first entry has more above it, even with the selection at
  // the top of the page.
  return ListUpArrowVisible(frame_time, arrow) || View().first != 0;
}
bool LBFeatVisible(uint32_t, CUIWidget* row) {
  return row != nullptr && row->Parent() != nullptr && RowWindow(row, row->Parent()->ChildCount(), kFeatWindow);
}
bool LBPlayerInfoFeatVisible(uint32_t, CUIWidget* row) { return RowWindow(row, ShownFeatCount(), kFeatWindow); }
bool LBPlayerInfoFeatDownArrowVisible(uint32_t, CUIWidget* arrow) {
  return ListHasRowsBelow(arrow, ShownFeatCount(), kFeatWindow);
}
bool LBListVisible(uint32_t, CUIWidget*) { return View().rowCount > 0; }
bool LBListNotVisible(uint32_t, CUIWidget*) { return View().rowCount == 0; }

bool RegisterLeaderBoardNames() {
  auto visible = [](const char* name, UIVisibleCallback callback) {
    RegisterUICallback(kUIKindVisible, &g_leaderboard_screens_token, CrcString(0, name), CUIValue(callback));
  };
  auto update = [](const char* name, UIUpdateCallback callback) {
    RegisterUICallback(kUIKindUpdate, &g_leaderboard_screens_token, CrcString(0, name), CUIValue(callback));
  };
  update("LBCampaignSelectionUpdate", &LBCampaignSelectionUpdate);
  update("LBDisplayListUpdate", &LBDisplayListUpdate);
  update("LBPlayerInfoUpdate", &LBPlayerInfoUpdate);
  update("LBFilterUpdate", &LBFilterUpdate);
  visible("LBCampaignVisible", &LBCampaignVisible);
  visible("LBCampaignSelectionDownArrowVisible", &LBCampaignSelectionDownArrowVisible);
  visible("LBDisplayListPlayerVisible", &LBDisplayListPlayerVisible);
  visible("LBDisplayListDownArrowVisible", &LBDisplayListDownArrowVisible);
  visible("LBDisplayListUpArrowVisible", &LBDisplayListUpArrowVisible);
  visible("LBFeatVisible", &LBFeatVisible);
  visible("LBPlayerInfoFeatVisible", &LBPlayerInfoFeatVisible);
  visible("LBPlayerInfoFeatDownArrowVisible", &LBPlayerInfoFeatDownArrowVisible);
  visible("LBListVisible", &LBListVisible);
  visible("LBPlayerExists", &LBListVisible);
  visible("LBListNotVisible", &LBListNotVisible);
  visible("LBPlayerExistsNot", &LBListNotVisible);
  return true;
}

// Registration runs as this constant is initialised; the value itself is not needed.
[[maybe_unused]] const bool g_leaderboard_screens_registered = RegisterLeaderBoardNames();

// Builds the list's rows from the view's rows and focuses the cursor's row.
void BuildBoardRows(CUIList* list) {
  CLeaderBoardView& view = View();
  view.RebuildLeaderBoardRows();
  list->DeleteChildren();
  const CUIWidget* row_template = RowTemplateOf(list->Parent(), 4);
  if (row_template != nullptr) {
    for (int32_t i = 0; i < view.rowCount; ++i) {
      // A reference, because the publishers are given addresses inside the view's own rows. A
      // local copy would be gone after this pass of the loop.
      CLeaderBoardRow& entry = view.rows[i];
      CUIWidget* row = CopyRowTemplate(row_template);
      if (row == nullptr) continue;
      // Published names count from 1: the third medal of the first row is LBPlayerMedal1_3. Rows
      // need names of their own, or they would share one value.
      const int r = i + 1;
      char name[48];
      std::snprintf(name, sizeof name, "LBPlayerName%d", r);
      PublishShellText(name, entry.name, CLeaderBoardRow::kNameChars + 1);
      BindCell(CUIWidget::GetChild(row, 0), name, kBindText);
      std::snprintf(name, sizeof name, "LBPlayerPerformance%d", r);
      PublishShellText(name, entry.performance, CLeaderBoardRow::kPerformanceChars + 1);
      BindCell(CUIWidget::GetChild(row, 1), name, kBindText);
      for (int k = 0; k < 4; ++k) {
        std::snprintf(name, sizeof name, "LBPlayerMedal%d_%d", r, k + 1);
        PublishShellInteger(name, &entry.medals[k]);
        BindCell(CUIWidget::GetChild(CUIWidget::GetChild(CUIWidget::GetChild(row, 2), k), 0), name, kBindInteger);
      }
      std::snprintf(name, sizeof name, "LBPlayerRreprimand%d", r);
      PublishShellInteger(name, &entry.reprimands);
      BindCell(CUIWidget::GetChild(CUIWidget::GetChild(row, 3), 0), name, kBindInteger);
      std::snprintf(name, sizeof name, "LBPlayerRank%d", r);
      // A rank of 999 is shown as a number and 1000 as 999+. The same name is published either
      // way, but as another type, so the cell's binding has to change with it.
      if (entry.rank <= 999) {
        PublishShellInteger(name, &entry.rank);
        BindCell(CUIWidget::GetChild(row, 5), name, kBindInteger);
      } else {
        PublishShellText(name, g_rank_above, sizeof g_rank_above / sizeof g_rank_above[0]);
        BindCell(CUIWidget::GetChild(row, 5), name, kBindText);
      }
      ByWindow(row, "LBDisplayListPlayerVisible");
      list->AddChild(row);
      char shown[CLeaderBoardRow::kNameChars + 1];
      LOG_INFO("ui", "leaderboard row %d: rank %d, %s", r, entry.rank, NarrowName(entry.name, shown));
    }
  }
  // The cursor counts entries over the whole board and `first` is the page's first entry, so
  // cursor 23 on a page from 20 focuses row 3.
  CUIWidget::FocusChild(list, view.cursor - view.first);
  LOG_INFO("ui", "leaderboard %d: %d row(s) listed from rank %d of %d, cursor on entry %d", view.leaderboardId,
           view.rowCount, view.first + 1, view.total, view.cursor);
}

}  // namespace

void LBCampaignSelectionUpdate(uint32_t, CUIWidget* widget, bool, uint32_t count) {
  // The list is built and the view reset on the first update alone, so later choices in the view
  // are not overwritten while the screen is up.
  if (count != 0) return;
  CUIList* list = ListOf(widget);
  if (list != nullptr) {
    const CUIWidget* row_template = RowTemplateOf(list->Parent(), 2);
    list->DeleteChildren();
    CShellData& data = CShellData::Get();
    const CCampaignList& campaigns = CCampaignList::Get();
    // The names are kept in name_table, so the loop stops at kShellListRows however many campaigns
    // there are.
    for (uint32_t i = 0; i < campaigns.GetCount() && i < kShellListRows && row_template != nullptr; ++i) {
      const CampaignEntry* campaign = campaigns.GetEntry(i);
      CopyBoardText(data.name_table.rows[i], CCampaignList::GetLocalizedText(campaign->Data(), campaign->CampaignId()));
      char name[40];
      std::snprintf(name, sizeof name, "LBCampaignName%u", i + 1);
      PublishShellText(name, data.name_table.rows[i], kShellRowCapacity);
      CUIWidget* row = CopyRowTemplate(row_template);
      if (row == nullptr) continue;
      BindCell(row, name, kBindText);
      // The row and its children are all offered the name, and BindCell skips the ones that are
      // not bound texts, so it does not matter which of them holds the text.
      for (CUIWidget* child : row->Children()) BindCell(child, name, kBindText);
      ByWindow(row, "LBCampaignVisible");
      list->AddChild(row);
    }
    CUIWidget::FocusChild(list, 0);
  }
  CLeaderBoardView& view = View();
  // Browsing starts again from the top of the board. The view and the online stats are reset
  // together so that page size and start agree: `first` counts from 0, SetStartRank from 1.
  view.singleUser = 0;
  view.pageSize = CLeaderBoardView::kPageRows;
  view.cursor = 0;
  view.first = 0;
  view.jump = 1;
  view.scope = 0;
  view.filter = 0;
  CStatsBoard& stats = COnlineManager::Get().stats;
  stats.page_size = CLeaderBoardView::kPageRows;
  stats.SetFriendsMode(false);
  stats.SetStartRank(1);
}

void LBDisplayListUpdate(uint32_t, CUIWidget* widget, bool, uint32_t count) {
  CLeaderBoardView& view = View();
  view.TakeLocalRank();
  CUIList* list = ListOf(widget);
  if (count == 0) {
    const CampaignEntry* campaign = CCampaignList::Get().FindCampaign(view.boardId);
    CopyBoardText(g_campaign_name, campaign != nullptr ? CCampaignList::GetLocalizedText(campaign->Data(), campaign->CampaignId())
                                                  : u"");
    PublishShellText("LeaderBoardCampaignName", g_campaign_name, kBoardTextChars + 1);
    if (list != nullptr) BuildBoardRows(list);
  } else if (view.scope == 1 && view.pageChanged != 0 && list != nullptr) {
    BuildBoardRows(list);
  }
  // Cleared whether or not the rows were rebuilt, and ahead of the cursor calls below, so a change
  // raised by them would last until the next update.
  view.pageChanged = 0;
  if (list != nullptr) {
    // The page's own row of the selection: the list moves no focus itself
    // (this callback takes the presses first).
    int32_t v = view.cursor - view.first;
    bool moved = false;
    bool stays = true;
    // Down is tested first, and Up is not looked at in the same update when Down was pressed. A
    // false result means the page itself moves, so no row is focused here.
    if (LatchButtonPress(kMenuDown)) {
      moved = true;
      stays = view.LeaderBoardCursorDown(v);
    } else if (LatchButtonPress(kMenuUp)) {
      moved = true;
      stays = view.LeaderBoardCursorUp(v);
    }
    if (moved && stays) CUIWidget::FocusChild(list, v);
    if (moved && !stays) LOG_INFO("ui", "leaderboard page moves: first entry %d, cursor %d", view.first, view.cursor);
  }
  CopyBoardText(g_list_heading, GetLocalizedTextByName("UI.Shell.LeaderBoards.Heading2"));
  PublishShellText("LeaderBoardListHeading", g_list_heading, kBoardTextChars + 1);
}

void LBPlayerInfoUpdate(uint32_t, CUIWidget* screen, bool, uint32_t count) {
  if (count != 0) return;
  CLeaderBoardView& view = View();
  // Cleared first, so that the return for an empty single-user view leaves no row shown.
  g_shown_row = -1;
  // A single-user view has its rows rebuilt here and shows row 0. Otherwise the rows already in
  // the view are kept, and the cursor's place on the page picks one.
  if (view.singleUser != 0) {
    view.RebuildLeaderBoardRows();
    if (view.rowCount == 0) {
      PublishShellText("LBPlayerInfoHeading", g_no_text, 1);
      return;
    }
    g_shown_row = 0;
  } else {
    g_shown_row = view.cursor - view.first;
  }
  CLeaderBoardRow* row = view.Row(g_shown_row);
  if (row == nullptr) {
    g_shown_row = -1;
    PublishShellText("LBPlayerInfoHeading", g_no_text, 1);
    return;
  }
  PublishShellText("LBPlayerInfoHeading", row->name, CLeaderBoardRow::kNameChars + 1);
  char shown[CLeaderBoardRow::kNameChars + 1];
  LOG_INFO("ui", "leaderboard player %s: rank %d, %d feat(s)", NarrowName(row->name, shown), row->rank,
           row->feat_count);
  PublishShellText("LBPlayerInfoFootnote", row->performance, CLeaderBoardRow::kPerformanceChars + 1);
  for (int k = 0; k < 4; ++k) {
    char name[48];
    std::snprintf(name, sizeof name, "LBPlayerInfoCampaignMedal%d", k + 1);
    PublishShellInteger(name, &row->medals[k]);
  }
  PublishShellInteger("LBPlayerInfoCampaignReprimands", &row->reprimands);
  PublishShellInteger("LBPlayerInfoMissionReprimands", &row->reprimands);
  CUIWidget* list = CUIWidget::GetChild(screen, 1);
  if (list == nullptr) return;
  // Emptied before the feat count is tested, so a player without feats does not show the last
  // player's rows.
  list->DeleteChildren();
  const CUIWidget* feat_template = RowTemplateOf(screen, 6);
  if (feat_template == nullptr || row->feat_count == 0) return;
  CScoreKeeper& keeper = CScoreKeeper::Get();
  keeper.LoadFeats("feats.csv");
  for (int32_t f = 0; f < row->feat_count; ++f) {
    const FeatInfo& info = GetFeatInfo(static_cast<uint32_t>(row->feats[f]), keeper.feat_table);
    AddMedalRow(list, feat_template, info.name_key, GetFeatKindNameHash(info), info.image_key, info.colour);
    if (CUIWidget* added = CUIWidget::GetChild(list, list->ChildCount() - 1)) ByWindow(added, "LBFeatVisible");
  }
  CUIWidget::FocusChild(list, 0);
}

void LBFilterUpdate(uint32_t, CUIWidget* widget, bool, uint32_t) {
  // The child numbers below refer to the list found for the widget, or to the widget itself if
  // there is none.
  CUIWidget* screen = ListOf(widget) != nullptr ? ListOf(widget) : widget;
  if (screen == nullptr) return;
  CLeaderBoardView& view = View();
  view.TakeLocalRank();
  auto opacity = [&](int32_t child, uint8_t alpha) {
    if (CUIWidget* item = CUIWidget::GetChild(screen, child)) item->SetAlpha(alpha);
  };
  const int32_t selected = screen->Kind() == CUIWidget::kKindList ? static_cast<CUIList*>(screen)->GetSelection() : -1;
  // Children 2 and 3 are made fully transparent below, so the selection is not left on them but
  // moved to child 7.
  if (selected == 2 || selected == 3) CUIWidget::FocusChild(screen, 7);
  opacity(2, 0);
  opacity(3, 0);
  opacity(7, 0x8C);
  // Scope 0 lights child 0 and scope 1 lights child 1; 0xFF is full and 0x8C, 140 of 255, the
  // dimmed level.
  opacity(0, view.scope == 0 ? 0xFF : 0x8C);
  opacity(1, view.scope == 1 ? 0xFF : 0x8C);
  for (int32_t child = 4; child <= 6; ++child) opacity(child, 0x8C);
  if (CUIWidget* around = CUIWidget::GetChild(screen, 5)) {
    // With localRank at -1, child 5 cannot be chosen and drops to 0x28. This has to come after the
    // loop above, which gives it 0x8C.
    const bool selectable = view.localRank != -1;
    around->SetFlags(selectable ? around->Flags() | CUIWidget::kFlagSelectable
                                : around->Flags() & ~CUIWidget::kFlagSelectable);
    if (!selectable) around->SetAlpha(0x28);
  }
  // Filters 0 to 2 light children 4 to 6, so filter 2 gives 4 + 2 = 6. The range check keeps a
  // value of 3 from lighting child 7.
  if (view.filter >= 0 && view.filter <= 2) opacity(4 + view.filter, 0xFF);
}
