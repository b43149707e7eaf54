/*
 * Decides which rows, arrows and row parts of the scrolling lists show, and turns mouse clicks on
 * arrow widgets into menu direction presses. The window is not stored: each visibility callback
 * works it out from a list's length and current selection, and the arrows then look for the first
 * row that reports itself visible. Lengths come from the shared ListLengths() record or from the
 * profile manager, so a screen has to update the record when it rebuilds its list. The callbacks
 * are registered by hashed name during static initialization. The remaining functions find lists
 * and copy and bind row templates for the list screens.
 */
#include "shell/list_windows.h"

#include "core/text/crc_string.h"
#include "foundation/profile/profile_manager.h"
#include "input/input_map_table.h"
#include "shell/shell_data.h"
#include "ui/button_latches.h"
#include "ui/ui_callback_registration.h"
#include "ui/ui_list.h"
#include "ui/ui_text.h"
#include "ui/ui_widget.h"

namespace {

// Only the address matters here: Register passes it with every callback, and nothing in this file
// reads the value.
unsigned char g_list_windows_token;

// Gives 0 for a null widget or one that is not a list, so callers treat such a parent as if its
// first child were selected. The kind test must come before the cast.
int32_t SelectionOf(const CUIWidget* list) {
  if (list == nullptr || list->Kind() != CUIWidget::kKindList) return 0;
  return static_cast<const CUIList*>(list)->GetSelection();
}

int32_t ProfileRows() {
  const CProfileManager* profiles = CProfileManager::Get();
  return profiles != nullptr ? static_cast<int32_t>(profiles->GetProfileCount()) : 0;
}

// The list has one row more than there are profiles: with 3 profiles, rows 0 to 3 can show.
bool ProfileVisible(uint32_t, CUIWidget* row) { return ListRowVisible(row, ProfileRows() + 1); }
bool CampaignVisible(uint32_t, CUIWidget* row) {
  return ListRowVisible(row, static_cast<int32_t>(ListLengths().campaigns));
}
bool LevelVisible(uint32_t, CUIWidget* row) { return ListRowVisible(row, static_cast<int32_t>(ListLengths().levels)); }
// The replay count is read from the profile manager on each call, not from ListLengths().replays.
// Without a manager the length is 0 and no row shows.
bool ReplayVisible(uint32_t, CUIWidget* row) {
  const CProfileManager* profiles = CProfileManager::Get();
  return ListRowVisible(row, profiles != nullptr ? static_cast<int32_t>(profiles->GetReplayCount()) : 0);
}
bool BonusMovieVisible(uint32_t, CUIWidget* row) {
  return ListRowVisible(row, static_cast<int32_t>(ListLengths().bonus_movies));
}
bool BattleDrillVisible(uint32_t, CUIWidget* row) {
  return ListRowVisible(row, static_cast<int32_t>(ListLengths().battle_drills));
}

// The second argument is the index of the last row. The profile list has one extra row, so that
// index equals the profile count, while the other lists pass their length minus 1. The 7 is the
// distance from the first to the last row of a full window, kListWindowRows - 1.
bool ProfileDownArrowVisible(uint32_t, CUIWidget* arrow) { return ListHasRowsBelow(arrow, ProfileRows(), 7); }
bool SPCampaignDownVisible(uint32_t, CUIWidget* arrow) {
  return ListHasRowsBelow(arrow, static_cast<int32_t>(ListLengths().campaigns) - 1, 7);
}
bool RestartDownArrowVisible(uint32_t, CUIWidget* arrow) {
  return ListHasRowsBelow(arrow, static_cast<int32_t>(ListLengths().levels) - 1, 7);
}
bool ReplayDownArrowVisible(uint32_t, CUIWidget* arrow) {
  const CProfileManager* profiles = CProfileManager::Get();
  return ListHasRowsBelow(arrow, profiles != nullptr ? static_cast<int32_t>(profiles->GetReplayCount()) - 1 : -1, 7);
}
bool BattleDrillsDownArrowVisible(uint32_t, CUIWidget* arrow) {
  return ListHasRowsBelow(arrow, static_cast<int32_t>(ListLengths().battle_drills) - 1, 7);
}
bool BonusMoviesDownArrowVisible(uint32_t, CUIWidget* arrow) {
  return ListHasRowsBelow(arrow, static_cast<int32_t>(ListLengths().bonus_movies) - 1, 7);
}

// The number is how many parents lie between the widget and its row: 2 for check boxes, 3 for
// sliders. Each selected and unselected pair negates the same test, so exactly one of the two
// shows, and a widget with too few ancestors gets the unselected look.
bool CheckBoxSelectedVisible(uint32_t, CUIWidget* widget) { return AncestorIsSelectedRow(widget, 2); }
bool CheckBoxUnSelectedVisible(uint32_t, CUIWidget* widget) { return !AncestorIsSelectedRow(widget, 2); }
bool SelectedSliderVisible(uint32_t, CUIWidget* widget) { return AncestorIsSelectedRow(widget, 3); }
bool UnSelectedSliderVisible(uint32_t, CUIWidget* widget) { return !AncestorIsSelectedRow(widget, 3); }
bool PlayMenuHeadingVisible(uint32_t, CUIWidget* widget) {
  return widget != nullptr && CUIWidget::GetListSelection(widget->Parent()) != 0;
}
// Shows while the parent's list selection is 0, where PlayMenuHeadingVisible hides. A missing
// widget or parent counts as visible here.
bool LevelNameVisible(uint32_t, CUIWidget* widget) {
  return widget == nullptr || widget->Parent() == nullptr || CUIWidget::GetListSelection(widget->Parent()) == 0;
}
bool AlwaysVisible(uint32_t, CUIWidget*) { return true; }
bool NeverVisible(uint32_t, CUIWidget*) { return false; }

// A click inside the widget's rectangle, untaken this frame; it is taken.
bool ClickInside(CUIWidget* widget) {
  // The tests run in order and the click is taken only by the last step, so a click that misses
  // this widget stays available to others.
  CButtonLatches* latches = CButtonLatches::Get();
  if (widget == nullptr || latches == nullptr || latches->IsTaken(kMenuMouseClick)) return false;
  if (!latches->HasRawPress(kMenuMouseClick)) return false;
  // The bounds start inside out, so the first point GrowScreenBounds adds replaces both corners.
  // If it adds none, the position test below fails for any normal screen position.
  Vector3 low{10000000.0f, 10000000.0f, 10000000.0f};
  Vector3 high{-10000000.0f, -10000000.0f, -10000000.0f};
  widget->GrowScreenBounds(low, high);
  uint32_t px = 0;
  uint32_t py = 0;
  latches->GetPosition(&px, &py);
  const float x = static_cast<float>(px);
  const float y = static_cast<float>(py);
  // The edges count as inside.
  if (x < low.x || x > high.x || y < low.y || y > high.y) return false;
  return LatchButtonPress(kMenuMouseClick);
}

// Records the press as if the menu button itself had been used, so the list moves through its
// normal input path. Does nothing when there are no latches.
void RaiseLatch(uint32_t code) {
  if (CButtonLatches* latches = CButtonLatches::Get()) latches->RecordPress(code);
}

// Visibility is tested before ClickInside because ClickInside takes the click; in the other order
// a hidden arrow would swallow it. The three updates below follow the same pattern.
void ScrollBarUpUpdate(uint32_t, CUIWidget* widget, bool, uint32_t) {
  if (widget != nullptr && widget->IsVisible(0, false) && ClickInside(widget)) RaiseLatch(kMenuUp);
}
void ScrollBarDownUpdate(uint32_t, CUIWidget* widget, bool, uint32_t) {
  if (widget != nullptr && widget->IsVisible(0, false) && ClickInside(widget)) RaiseLatch(kMenuDown);
}
// Each selector arrow raises its own direction's latch.
void SelectorRightUpdate(uint32_t, CUIWidget* widget, bool, uint32_t) {
  if (widget != nullptr && widget->IsVisible(0, false) && ClickInside(widget)) RaiseLatch(kMenuRight);
}
void SelectorLeftUpdate(uint32_t, CUIWidget* widget, bool, uint32_t) {
  if (widget != nullptr && widget->IsVisible(0, false) && ClickInside(widget)) RaiseLatch(kMenuLeft);
}

// Writes only when count is 0. It overwrites the shared message_text buffer, so a message held
// there is lost, and then publishes it as "Test1". The extra character in the capacity leaves room
// for the terminator.
void TestUpdate(uint32_t, CUIWidget*, bool, uint32_t count) {
  if (count != 0) return;
  char16_t* text = CShellData::Get().message_text;
  CopyRowText(text, kShellMessageChars + 1, u"AaBbCcDdEeFfGgHhIiJjKkLlMmNnOoPpQqRrSsTtUuVvWwXxYyZz", kShellMessageChars);
  PublishShellText("Test1", text, kShellMessageChars + 1);
}

// Callbacks are keyed by the CRC of the name, so a name must match the one used for lookup
// exactly, or the callback is not found.
void Register(uint32_t kind, const char* name, CUIValue value) {
  RegisterUICallback(kind, &g_list_windows_token, CrcString(0, name), value);
}

bool RegisterListWindowNames() {
  // One handler serves all these up arrows because it needs no list length: it looks only at the
  // widgets around the arrow.
  for (const char* name : {"ProfileUpArrowVisible", "SPCampaignUpVisible", "RestartUpArrowVisible",
                           "ReplayUpArrowVisible", "BattleDrillsUpArrowVisible", "BonusMoviesUpArrowVisible",
                           "ScoreOverViewUpVisible", "ScorePerformanceUpVisible", "ScoreMedalUpVisible",
                           "MPLevelUpArrowVisible", "LBCampaignSelectionUpArrowVisible",
                           "LBPlayerInfoFeatUpArrowVisible", "ChooseAccountUpArrowVisible"})
    Register(kUIKindVisible, name, CUIValue(&ListUpArrowVisible));
  Register(kUIKindVisible, "ProfileVisible", CUIValue(&ProfileVisible));
  Register(kUIKindVisible, "CampaignVisible", CUIValue(&CampaignVisible));
  Register(kUIKindVisible, "LevelVisible", CUIValue(&LevelVisible));
  Register(kUIKindVisible, "MPLevelVisible", CUIValue(&LevelVisible));
  Register(kUIKindVisible, "ReplayVisible", CUIValue(&ReplayVisible));
  Register(kUIKindVisible, "BonusMovieVisible", CUIValue(&BonusMovieVisible));
  Register(kUIKindVisible, "BattleDrillVisible", CUIValue(&BattleDrillVisible));
  Register(kUIKindVisible, "ProfileDownArrowVisible", CUIValue(&ProfileDownArrowVisible));
  Register(kUIKindVisible, "SPCampaignDownVisible", CUIValue(&SPCampaignDownVisible));
  Register(kUIKindVisible, "RestartDownArrowVisible", CUIValue(&RestartDownArrowVisible));
  Register(kUIKindVisible, "MPLevelDownArrowVisible", CUIValue(&RestartDownArrowVisible));
  Register(kUIKindVisible, "ReplayDownArrowVisible", CUIValue(&ReplayDownArrowVisible));
  Register(kUIKindVisible, "BattleDrillsDownArrowVisible", CUIValue(&BattleDrillsDownArrowVisible));
  Register(kUIKindVisible, "BonusMoviesDownArrowVisible", CUIValue(&BonusMoviesDownArrowVisible));
  Register(kUIKindVisible, "CheckBoxSelectedVisible", CUIValue(&CheckBoxSelectedVisible));
  Register(kUIKindVisible, "CheckBoxUnSelectedVisible", CUIValue(&CheckBoxUnSelectedVisible));
  Register(kUIKindVisible, "SelectedSliderVisible", CUIValue(&SelectedSliderVisible));
  Register(kUIKindVisible, "SelectedSoundVisible", CUIValue(&SelectedSliderVisible));
  Register(kUIKindVisible, "UnSelectedSliderVisible", CUIValue(&UnSelectedSliderVisible));
  Register(kUIKindVisible, "UnSelectedSoundVisible", CUIValue(&UnSelectedSliderVisible));
  Register(kUIKindVisible, "PlayMenuHeadingVisible", CUIValue(&PlayMenuHeadingVisible));
  Register(kUIKindVisible, "LevelNameVisible", CUIValue(&LevelNameVisible));
  Register(kUIKindVisible, "ConsoleVisible", CUIValue(&AlwaysVisible));
  for (const char* name : {"PCVisible", "IsDebug", "VisibleFalse", "QuitVisible", "ManualSlotSelectionVisible"})
    Register(kUIKindVisible, name, CUIValue(&NeverVisible));
  Register(kUIKindUpdate, "ScrollBarUpUpdate", CUIValue(&ScrollBarUpUpdate));
  Register(kUIKindUpdate, "ScrollBarDownUpdate", CUIValue(&ScrollBarDownUpdate));
  Register(kUIKindUpdate, "SelectorLeftUpdate", CUIValue(&SelectorLeftUpdate));
  Register(kUIKindUpdate, "SelectorRightUpdate", CUIValue(&SelectorRightUpdate));
  Register(kUIKindUpdate, "TestUpdate", CUIValue(&TestUpdate));
  return true;
}

// Exists for its initializer, which performs the registrations during static initialization.
// Nothing reads the value.
[[maybe_unused]] const bool g_list_windows_registered = RegisterListWindowNames();

}  // namespace

// A function-local static is built on first use, so callers in other files do not depend on
// initialization order. All lengths are 0 until a screen writes them through the reference.
ShellListLengths& ListLengths() {
  static ShellListLengths lengths;
  return lengths;
}

bool RowInWindow(int32_t row, int32_t length, int32_t selected) {
  if (row < 0 || row >= length) return false;
  const int32_t s = selected < 0 ? 0 : selected;
  // The window stays at the top until the selection passes row 7, then moves so that the selected
  // row is its last. With selected = 9, first = 9 - 7 = 2 and rows 2 to 9 show.
  const int32_t first = s <= kListWindowRows - 1 ? 0 : s - (kListWindowRows - 1);
  return row >= first && row < first + kListWindowRows;
}

bool ListRowVisible(const CUIWidget* row, int32_t length) {
  if (row == nullptr) return false;
  return RowInWindow(CUIWidget::IndexInParent(row), length, SelectionOf(row->Parent()));
}

// The climb is a fixed four parents, so adding or removing a layer between an arrow and its screen
// root breaks the arrow predicates.
CUIWidget* ListScreenRoot(const CUIWidget* arrow) {
  const CUIWidget* widget = arrow;
  for (int i = 0; i < 4 && widget != nullptr; ++i) widget = widget->Parent();
  return const_cast<CUIWidget*>(widget);
}

int32_t FirstVisibleListRow(const CUIWidget* root) {
  CUIList* list = CUIWidget::FindListChild(root);
  if (list == nullptr) return -1;
  int32_t index = 0;
  for (CUIWidget* row : list->Children()) {
    if (row->IsVisible(0, true)) return index;
    ++index;
  }
  return -1;
}

bool ListUpArrowVisible(uint32_t, CUIWidget* arrow) {
  CUIWidget* root = ListScreenRoot(arrow);
  if (root == nullptr) return false;
  const CUIWidget* second = CUIWidget::GetChild(root, 1);
  // An empty second child hides the arrow before the row test, which would otherwise show it for a
  // list without visible rows, since -1 is not 0.
  if (second == nullptr || second->ChildCount() == 0) return false;
  return FirstVisibleListRow(root) != 0;
}

bool ListHasRowsBelow(const CUIWidget* arrow, int32_t last, int32_t depth) {
  const int32_t first = FirstVisibleListRow(ListScreenRoot(arrow));
  // With 10 rows, last = 9 and depth = 7: first = 1 gives 8 < 9 and the arrow shows; first = 2
  // gives 9 < 9 and it hides, as rows 2 to 9 are on screen. An empty list passes last = -1, which
  // converts to the largest unsigned value, so only the first >= 0 test can hide the arrow then.
  return first >= 0 && static_cast<uint32_t>(first + depth) < static_cast<uint32_t>(last);
}

bool AncestorIsSelectedRow(const CUIWidget* widget, int levels) {
  const CUIWidget* row = widget;
  for (int i = 0; i < levels && row != nullptr; ++i) row = row->Parent();
  // A row needs a parent to have an index. If that parent is not a list, SelectionOf gives 0 and
  // only its first child counts as selected.
  if (row == nullptr || row->Parent() == nullptr) return false;
  return CUIWidget::IndexInParent(row) == SelectionOf(row->Parent());
}

CUIList* ListOf(CUIWidget* widget) {
  if (widget == nullptr) return nullptr;
  if (widget->Kind() == CUIWidget::kKindList) return static_cast<CUIList*>(widget);
  return CUIWidget::FindListChild(widget);
}

const CUIWidget* RowTemplateOf(const CUIWidget* parent, int32_t n) {
  return CUIWidget::GetChild(CUIWidget::GetChild(parent, 0), n);
}

// Walks the whole subtree, so every bound text at any depth gets the same binding hash. Other
// widgets are left unchanged but their children are still visited.
void BindRowTexts(CUIWidget* widget, const char* name) {
  if (widget == nullptr) return;
  if (widget->Kind() == CUIWidget::kKindBoundText) static_cast<CUIBoundText*>(widget)->SetBindingName(CrcString(0, name));
  for (CUIWidget* child : widget->Children()) BindRowTexts(child, name);
}

// The new widget is created with the template's kind so that CloneInto fills a matching type.
// Nothing here attaches the copy to a list; that is left to the caller.
CUIWidget* CopyRowTemplate(const CUIWidget* source) {
  if (source == nullptr) return nullptr;
  CUIWidget* row = CreateUIWidget(source->Kind());
  if (row != nullptr) const_cast<CUIWidget*>(source)->CloneInto(row);
  return row;
}
