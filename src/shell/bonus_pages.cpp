// The input handlers of the bonus pages: the bonus menu with the concept
// art, the bonus movies and battle drills, the movie screens that play
// them, the credits and the cheat entry.
#include "shell/bonus_pages.h"

#include "app/cheat_codes.h"
#include "app/game_setup.h"
#include "core/debug/log.h"
#include "input/input_map_table.h"
#include "render/font.h"
#include "shell/bonus_movie_list.h"
#include "shell/bonus_screens.h"
#include "shell/credits_scroll.h"
#include "shell/level_screens.h"
#include "shell/movie_player.h"
#include "shell/shell_flow.h"
#include "shell/shell_services.h"
#include "shell/shell_state.h"
#include "ui/button_latches.h"
#include "ui/ui_list.h"
#include "ui/ui_widget.h"

namespace {

constexpr uint32_t kBonusMenu = 32;
constexpr uint32_t kBonusMovie1 = 33;
constexpr uint32_t kCredits = 34;
constexpr uint32_t kCheats = 36;
constexpr uint32_t kBattleDrills = 38;
constexpr uint32_t kBonusMovie2 = 39;
constexpr uint32_t kBonusMovies = 40;
constexpr uint32_t kBonusMovie3 = 41;

constexpr int32_t kLegendWithMovies = 9;
constexpr int32_t kLegendWithoutMovies = 14;

}  // namespace

// The path is built in a local buffer first, so a refused name leaves the movie screen's earlier
// request standing.
bool RequestBonusMovie(const char* name) {
  char path[kMoviePathCapacity];
  if (name == nullptr || !LevelMoviePath(name, path, sizeof path)) {
    LOG_ERROR(logcat::kUI, "bonus movie %s refused: its path does not fit %zu characters",
              name != nullptr ? name : "(none)", kMoviePathCapacity - 1);
    return false;
  }
  ShellMovie().request = path;
  LOG_INFO(logcat::kUI, "bonus movie %s requested", path);
  return true;
}

bool CreditsHaveEnded(const CCreditsScroll& scroll, int32_t line_height) {
  // A line height below 1 means the fonts are not there: the credits go on.
  if (!scroll.HasText() || scroll.body_font == nullptr || scroll.heading_font == nullptr || line_height < 1)
    return false;
  return static_cast<int32_t>(scroll.scroll) / line_height >= static_cast<int32_t>(scroll.line_count);
}

// Handles the presses of the current screen and answers through result, which stays untouched when
// nothing was pressed or a movie request was refused. On the list pages the back buttons are
// tested before the accept buttons, so back wins when both were pressed.
void CShellFlowBase::HandleBonusScreen() {
  switch (screen) {
    case kBonusMenu:
      // The row is tested before the buttons, so on other rows the press is not taken here and is
      // left for HandleListChoice. A refused request still uses up the press and stays on the
      // menu.
      if (FocusedMenuItem(page) == 1 && TakeEither(kMenuAction, kMenuStart)) {
        if (RequestBonusMovie("ConceptArt")) {
          choice = 1;
          result = kShellResultProceed;
        }
        return;
      }
      HandleListChoice();
      return;
    case kBonusMovies: {
      const CBonusMovieList& list = CBonusMovieList::Get();
      const uint32_t mask = ProfileBonusMask();
      const uint32_t unlocked = CountUnlockedBonusMovies(list, mask);
      if (TakeEither(kMenuBButton, kMenuBack)) {
        result = kShellResultBack;
      } else if (unlocked != 0 && TakeEither(kMenuAction, kMenuStart)) {
        // The focused row counts unlocked movies only and is not a list index: with mask 0x05, row
        // 1 plays entry 2.
        const BonusEntry& entry =
            NthUnlockedBonusMovie(list, mask, static_cast<uint32_t>(FocusedMenuItem(page)));
        if (RequestBonusMovie(entry.movie)) result = kShellResultProceed;
      } else {
        HandleFriendsButton();
      }
      SetLegendKindOf(kBonusMovies, unlocked != 0 ? kLegendWithMovies : kLegendWithoutMovies);
      return;
    }
    case kBattleDrills:
      if (TakeEither(kMenuBButton, kMenuBack)) {
        result = kShellResultBack;
      } else if (TakeEither(kMenuAction, kMenuStart)) {
        // The list gives its first drill for an index past its count.
        const BonusEntry& entry = CBattleDrillList::Get().Entry(static_cast<uint32_t>(FocusedMenuItem(page)));
        // Entry gives a reference even for an empty list, so the count is tested before that blank
        // name could be requested.
        if (CBattleDrillList::Get().Count() != 0 && RequestBonusMovie(entry.movie)) result = kShellResultProceed;
      } else {
        HandleFriendsButton();
      }
      return;
    case kBonusMovie1:
    case kBonusMovie2:
    case kBonusMovie3: {
      ShellMovieState& movie = ShellMovie();
      // A movie that ended by itself and one that was skipped go through the same steps. The tests
      // stop at the first that holds, so after a finished movie no button is latched here.
      if (movie.done || LatchButtonPress(kMenuAction) || LatchButtonPress(kMenuStart) ||
          LatchButtonPress(kMenuBack) || LatchButtonPress(kMenuBButton)) {
        StopMovie(movie.handle);
        movie.done = true;
        movie.resume_frame = 0;
        result = kShellResultProceed;
      }
      return;
    }
    case kCredits: {
      CCreditsScroll& scroll = CCreditsScroll::Get();
      // Without a body font the height is 0, which CreditsHaveEnded answers with false; the page
      // is then left only by a press.
      const int32_t height = scroll.body_font != nullptr ? scroll.body_font->GetLineHeight(true) : 0;
      if (!TakeEither(kMenuBack, kMenuBButton) && !CreditsHaveEnded(scroll, height)) return;
      // Rewinding here keeps the end test from still holding when the credits are handled again.
      ResetCreditsScroll(scroll, CCreditsScroll::kCredits);
      if (CShellState::Get().IsActive()) {
        result = kShellResultBack;
      } else {
        // Outside an active shell the shell's package is asked for before the flow proceeds.
        // Without a game setup only this request is skipped.
        if (CGameSetup* setup = CGameSetup::Get()) setup->RequestPackage("shell.pak");
        result = kShellResultProceed;
      }
      LOG_INFO(logcat::kUI, "credits ended");
      return;
    }
    case kCheats: {
      // The text entry's accept checks the typed code; the page then moves
      // on to the answer, with the entry emptied for the next code.
      CCheatCodeManager& cheats = CCheatCodeManager::Get();
      // The checked flag goes together with the text: left set, it would make the next call
      // proceed without a new code. Accepted is still read after both clears, by the log line here
      // and by the callbacks that show the good or bad answer.
      if (cheats.Checked()) {
        cheats.ClearEntryText();
        cheats.ClearChecked();
        result = kShellResultProceed;
        LOG_INFO(logcat::kUI, "cheat checked: %s", cheats.Accepted() ? "accepted" : "refused");
      } else if (TakeEither(kMenuBButton, kMenuBack)) {
        result = kShellResultBack;
      } else {
        HandleFriendsButton();
      }
      return;
    }
    // Any screen number without a case above lands here, so a new bonus page needs its own case.
    default:
      HandleOwnScreen();
      return;
  }
}
