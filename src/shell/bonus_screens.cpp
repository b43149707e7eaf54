/*
 * Feeds the UI with the texts and visibility answers of the bonus movies, the battle drills and
 * the cheat verdict. Callbacks are registered under hashed names during static initialisation. An
 * update callback publishes its file-level text buffers when its count argument is 0, and on each
 * call with a widget it rewrites the description to match the selected row. The unlock mask is
 * read from the profile anew each time, so names, counts and visibility follow the profile loaded
 * at that moment.
 */
#include "shell/bonus_screens.h"

#include "app/cheat_codes.h"
#include "core/debug/log.h"
#include "core/locale/localized_text.h"
#include "core/text/crc_string.h"
#include "foundation/profile/profile_manager.h"
#include "shell/bonus_movie_list.h"
#include "shell/list_windows.h"
#include "shell/shell_data.h"
#include "shell/shell_services.h"
#include "ui/ui_callback_registration.h"
#include "ui/ui_list.h"
#include "ui/ui_text.h"
#include "ui/ui_widget.h"

namespace {

// Only the address matters: it marks the registrations made here.
unsigned char g_bonus_screens_token;
// The description shown while no bonus movie is unlocked.
constexpr uint32_t kNoBonusMovieKey = 0xfe41c27fu;

// Kept outside the screen so that a later visit can focus the same drill. It is an index, compared
// with the drill count before it is used for focus.
uint32_t g_remembered_drill = 0;
ShellMessageText g_movie_description = {};
ShellMessageText g_drill_description = {};

// A key without text gives an empty string, so the copying callers do not have to test for null.
const char16_t* TextOf(uint32_t key) {
  const char16_t* text = GetLocalizedText(key);
  return text != nullptr ? text : u"";
}

bool HasBonusVisible(uint32_t, CUIWidget*) {
  return CountUnlockedBonusMovies(CBonusMovieList::Get(), ProfileBonusMask()) > 0;
}
// This depends on the shell movie's handle name and not on the number of drills.
bool BatteDrillsOptionVisible(uint32_t, CUIWidget*) { return ShellMovie().handle.name != "none"; }
bool CheatGoodVisible(uint32_t, CUIWidget*) { return CCheatCodeManager::Get().Accepted(); }
bool CheatBadVisible(uint32_t, CUIWidget*) { return !CCheatCodeManager::Get().Accepted(); }

bool RegisterBonusScreens() {
  RegisterUICallback(kUIKindUpdate, &g_bonus_screens_token, CrcStringConst("BonusMoviesUpdate"), CUIValue(&BonusMoviesUpdate));
  RegisterUICallback(kUIKindUpdate, &g_bonus_screens_token, CrcStringConst("BattleDrillsListUpdate"),
                     CUIValue(&BattleDrillsListUpdate));
  RegisterUICallback(kUIKindVisible, &g_bonus_screens_token, CrcStringConst("HasBonusVisible"), CUIValue(&HasBonusVisible));
  RegisterUICallback(kUIKindVisible, &g_bonus_screens_token, CrcStringConst("BatteDrillsOptionVisible"),
                     CUIValue(&BatteDrillsOptionVisible));
  RegisterUICallback(kUIKindVisible, &g_bonus_screens_token, CrcStringConst("CheatGoodVisible"), CUIValue(&CheatGoodVisible));
  RegisterUICallback(kUIKindVisible, &g_bonus_screens_token, CrcStringConst("CheatBadVisible"), CUIValue(&CheatBadVisible));
  return true;
}
// The variable exists for its initialiser, which performs the registration; its value is not read.
[[maybe_unused]] const bool g_bonus_screens_registered = RegisterBonusScreens();

}  // namespace

// Without a loaded profile the mask is 0, which callers cannot tell from a profile that has
// unlocked nothing.
uint32_t ProfileBonusMask() {
  CProfileManager* profiles = CProfileManager::Get();
  if (profiles == nullptr || !profiles->IsProfileLoaded()) return 0;
  return profiles->GetCurrentRecord()->UnlockMask();
}

uint32_t RememberedBattleDrill() { return g_remembered_drill; }

void BonusMoviesUpdate(uint32_t, CUIWidget* widget, bool, uint32_t count) {
  const CBonusMovieList& movies = CBonusMovieList::Get();
  const uint32_t mask = ProfileBonusMask();
  const uint32_t unlocked = CountUnlockedBonusMovies(movies, mask);
  ListLengths().bonus_movies = unlocked;
  CShellData& data = CShellData::Get();
  if (count == 0) {
    PublishShellList("BonusMovieName%d", data.name_table.rows[0], CBonusMovieList::kMaxEntries, kShellRowCapacity);
    // Unlocked movies fill the rows without gaps: with mask 0x05, rows 0 and 1 take the names of
    // entries 0 and 2. Selection below uses the same numbering.
    for (uint32_t n = 0; n < unlocked && n < CBonusMovieList::kMaxEntries; ++n)
      CopyRowText(data.name_table.rows[n], kShellRowCapacity, TextOf(NthUnlockedBonusMovie(movies, mask, n).name_key),
                  kShellRowChars - 1);
    PublishShellText("MovieDescription", g_movie_description, kShellMessageChars + 1);
    LOG_INFO(logcat::kUI, "bonus movies listed: %u", unlocked);
  }
  CUIList* list = ListOf(widget);
  if (widget == nullptr) return;
  uint32_t key = kNoBonusMovieKey;
  if (unlocked > 0) {
    const int32_t row = list != nullptr ? list->GetSelection() : 0;
    // A negative selection is read as row 0; cast to unsigned it would become a huge index.
    key = NthUnlockedBonusMovie(movies, mask, row < 0 ? 0 : static_cast<uint32_t>(row)).description_key;
  }
  CopyRowText(g_movie_description, kShellMessageChars + 1, TextOf(key), kShellMessageChars - 1);
}

void BattleDrillsListUpdate(uint32_t, CUIWidget* widget, bool, uint32_t count) {
  const CBattleDrillList& drills = CBattleDrillList::Get();
  CUIList* list = ListOf(widget);
  ListLengths().battle_drills = drills.Count();
  if (count == 0) {
    PublishShellText("DrillDescription", g_drill_description, kShellMessageChars + 1);
    // The layout's rows take the drills' names, in the drills' order.
    if (list != nullptr) {
      uint32_t index = 0;
      for (CUIWidget* row : list->Children()) {
        if (auto* text = dynamic_cast<CUIText*>(CUIWidget::GetChild(row, 0)))
          text->text_key = index < drills.Count() ? drills.Entry(index).name_key : 0;
        // The index also moves on for a row whose first child is not a text, so rows and drills
        // stay in step. Rows past the last drill get key 0: with 5 drills and 8 rows, these are
        // rows 5 to 7.
        ++index;
      }
      // The remembered row is focused before the selection is read further down, because that read
      // overwrites the remembered value.
      const uint32_t focus = g_remembered_drill < drills.Count() ? g_remembered_drill : 0;
      CUIWidget::FocusChild(list, static_cast<int32_t>(focus));
    }
    LOG_INFO(logcat::kUI, "battle drills listed: %u", drills.Count());
  }
  if (widget == nullptr) return;
  const int32_t row = list != nullptr ? list->GetSelection() : 0;
  // Stored on each call with a widget, so no separate step is needed when the screen closes.
  // Without a list it falls back to 0.
  g_remembered_drill = row < 0 ? 0 : static_cast<uint32_t>(row);
  CopyRowText(g_drill_description, kShellMessageChars + 1, TextOf(drills.Entry(g_remembered_drill).description_key),
              kShellMessageChars - 1);
}
