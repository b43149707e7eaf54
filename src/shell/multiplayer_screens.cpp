// The input handlers of the multiplayer menus, the in-match menu of a
// network match, the quit question both kinds of game share and the
// leaderboard screens.
#include "app/game_setup.h"
#include "app/profile/campaign_list.h"
#include "cinematics/camera_menu_drift.h"
#include "core/debug/log.h"
#include "foundation/profile/profile_manager.h"
#include "foundation/profile/save_storage.h"
#include "input/input_map_table.h"
#include "net/net_session.h"
#include "online/online_manager.h"
#include "shell/campaign_options.h"
#include "shell/level_screens.h"
#include "shell/match_options.h"
#include "shell/menu_flow.h"
#include "shell/leaderboard_view.h"
#include "shell/shell_data.h"
#include "shell/shell_flow.h"
#include "shell/shell_overlay.h"
#include "shell/shell_services.h"
#include "ui/button_latches.h"
#include "ui/ui_list.h"
#include "ui/ui_manager.h"
#include "ui/ui_widget.h"

namespace {

// Values of `screen` that HandleMultiplayerScreen answers itself; any other value goes on to
// HandleOwnScreen.
constexpr uint32_t kLoggingInFailed = 96;
constexpr uint32_t kSignOutConfirm = 98;
constexpr uint32_t kMainMenu = 99;
constexpr uint32_t kOptions = 100;
constexpr uint32_t kGameNameCreate = 101;
constexpr uint32_t kCustomMatchSettings = 102;
constexpr uint32_t kCreateMatchSettings = 103;
constexpr uint32_t kLanGameList = 104;
constexpr uint32_t kCustomMatchList = 109;
constexpr uint32_t kLevelSelection = 115;
constexpr uint32_t kCoopDifficulty = 116;
constexpr uint32_t kCustomMatchLevelSelection = 117;
constexpr uint32_t kMatchExit1 = 133;
constexpr uint32_t kMatchExit2 = 134;
constexpr uint32_t kMatchExit3 = 145;
constexpr uint32_t kInMatchMenu = 135;
constexpr uint32_t kQuitConfirm = 137;
constexpr uint32_t kBoardCampaigns = 195;
constexpr uint32_t kBoardList = 196;
constexpr uint32_t kBoardFilter = 198;

constexpr uint32_t kReplaySpaceBlocks = 32;
// Rows asked for in one leaderboard page.
constexpr uint32_t kPageRows = 16;

// The found games a list screen shows: the local-link search's sessions, or
// the CustomMatch search's results.
uint32_t FoundGameCount(uint32_t screen) {
  if (screen == kLanGameList) return CNetSession::Get().session_list.count;
  return COnlineManager::Get().GetCustomMatchResults().result_count;
}

// Stores `AudioOptions` into the profile, and saves it, only when its
// voice-through-speakers flag differs from the stored one.
void StoreVoiceFlag() {
  CProfileManager* profiles = CProfileManager::Get();
  // Without a profile manager nothing is stored, and the options in use stay as they are.
  if (profiles == nullptr) return;
  AudioOptions& audio = CurrentAudioOptions();
  if (profiles->GetAudioOptions()->voiceThroughSpeakers == audio.voiceThroughSpeakers) return;
  profiles->SetAudioOptions(audio);
  LOG_INFO(logcat::kUI, "voice through the speakers %s stored in the profile",
           audio.voiceThroughSpeakers != 0 ? "on" : "off");
}

// The leaderboard request: a page from rank `rank`.
void FetchFromRank(int32_t rank) {
  CStatsBoard& stats = COnlineManager::Get().stats;
  stats.start_rank = rank;
  // Only the pivot bit is dropped and the pending bit set; the friends bit survives. A caller that
  // wants a page around a user must set the pivot bit after this call.
  stats.flags = static_cast<uint8_t>((stats.flags & ~CStatsBoard::kAroundPivot) | CStatsBoard::kRequestPending);
  LOG_INFO(logcat::kUI, "leaderboard page from rank %d asked", rank);
}

}  // namespace

// Runs one step of the current screen: a press is taken from the latches and turned into `result`,
// the way the screen is left, and `choice`, which of its exits is meant. The same choice number
// can mean different things under different results, so the two belong together. A branch that
// sets no `result` leaves it untouched. Action and start are tested before back, so the back or
// friends handling runs only when neither was pressed.
void CShellFlowBase::HandleMultiplayerScreen() {
  CUIManager& ui = CUIManager::Get();
  CShellData& data = CShellData::Get();
  switch (screen) {
    case kLoggingInFailed:
      ClearSignInSilence();
      HandleConfirm();
      return;
    case kSignOutConfirm:
    case kMatchExit1:
    case kMatchExit2:
    case kMatchExit3:
      if (TakeEither(kMenuAction, kMenuStart)) {
        const int32_t item = FocusedMenuItem(page);
        if (item == 0) {
          result = kShellResultBack;
        } else if (item == 1) {
          // Leaving a match tells a host (1) from a guest (0); signing out has no such difference
          // and leaves `choice` alone.
          if (screen != kSignOutConfirm) choice = CNetSession::Get().host_flag != 0 ? 1 : 0;
          result = kShellResultProceed;
        }
      } else {
        BackElseFriends();
      }
      return;
    case kMainMenu:
      if (TakeEither(kMenuAction, kMenuStart)) {
        // Indexed by menu item: items 0 and 1 share choice 0 and differ only in the quick-match
        // bit set below, while the last two are crossed, item 5 giving 5 and item 6 giving 4.
        static constexpr uint32_t kChoices[] = {0, 0, 1, 2, 3, 5, 4};
        const int32_t item = FocusedMenuItem(page);
        if (item == 0) ui.match_byte |= CUIManager::kMatchByteQuickMatch;
        if (item == 1) ui.match_byte &= static_cast<uint8_t>(~CUIManager::kMatchByteQuickMatch);
        // An item outside 0 to 6 falls back to choice 0 rather than reading past the table.
        choice = item >= 0 && item < 7 ? kChoices[item] : 0;
        result = kShellResultProceed;
      } else {
        BackElseFriends();
      }
      return;
    case kOptions:
      if (TakeEither(kMenuAction, kMenuStart)) {
        switch (FocusedMenuItem(page)) {
          case 0:
            // Each way out of this screen stores the flag first, since the toggle in case 3 only
            // applies it; toggling back and forth therefore costs no profile write.
            StoreVoiceFlag();
            choice = 5;
            result = kShellResultCall;
            break;
          case 1:
            StoreVoiceFlag();
            choice = 1;
            result = kShellResultProceed;
            break;
          case 2:
            // Passes the opposite of the current bit, so each press toggles.
            ui.SetAppearOffline((ui.option_bits & CUIManager::kOptionAppearOffline) == 0);
            break;
          case 3: {
            AudioOptions& audio = CurrentAudioOptions();
            // The new value is the opposite of the UI manager's bit, not of the value held in
            // `audio`.
            audio.voiceThroughSpeakers = (ui.option_bits & CUIManager::kOptionVoiceThroughSpeakers) == 0 ? 1 : 0;
            ApplyAudioOptions(audio);
            break;
          }
          default:
            break;
        }
      } else if (TakeEither(kMenuBack, kMenuBButton)) {
        StoreVoiceFlag();
        result = kShellResultBack;
      } else {
        HandleFriendsButton();
      }
      return;
    case kGameNameCreate:
      if (data.Flag(kShellFlagGameName)) {
        // Cleared as it is used, so that a name entered once does not carry the next visit
        // straight through.
        data.SetFlag(kShellFlagGameName, false);
        result = kShellResultProceed;
      } else if (TakeEither(kMenuBack, kMenuBButton)) {
        result = kShellResultBack;
      }
      return;
    case kCustomMatchSettings:
      if (TakeEither(kMenuAction, kMenuStart)) {
        const int32_t item = FocusedMenuItem(page);
        const CUIList* list = static_cast<const CUIList*>(CUIWidget::FindListChild(page));
        // The row that stores the options is found as the last child, so rows may be added before
        // it without changing this case; presses on the rows between are taken and do nothing
        // here.
        const int32_t last = list != nullptr ? list->ChildCount() - 1 : -1;
        if (item == 0) {
          choice = 1;
          result = kShellResultProceed;
        } else if (item == last) {
          StoreMatchOptions();
          choice = 0;
          result = kShellResultProceed;
        }
      } else {
        BackElseFriends();
      }
      return;
    case kCreateMatchSettings:
      // This screen acts on the confirmation byte, not on a press. It is cleared before the item
      // is looked at, so one confirmation acts once, even on an item without an exit.
      if (data.settings_confirmed != 0) {
        data.settings_confirmed = 0;
        switch (FocusedMenuItem(page)) {
          case 4:
            choice = 1;
            result = kShellResultProceed;
            break;
          case 5:
            choice = 2;
            result = kShellResultProceed;
            break;
          case 6:
            StoreMatchOptions();
            choice = 0;
            result = kShellResultProceed;
            break;
          default:
            break;
        }
      } else {
        BackElseFriends();
      }
      return;
    case kLanGameList:
    case kCustomMatchList: {
      if (page == nullptr) return;
      const uint32_t count = FoundGameCount(screen);
      const int32_t row = FocusedMenuItem(page);
      // An empty CustomMatch result does not overwrite the remembered row; the local-link list
      // stores its row regardless.
      if (screen == kLanGameList || count != 0) data.remembered_list_position = static_cast<uint32_t>(row);
      if (screen == kLanGameList && LatchButtonPress(kMenuDelete)) {
        choice = 0;
        result = kShellResultProceed;
        return;
      }
      if (TakeEither(kMenuAction, kMenuStart)) {
        // Only a row the list holds may be chosen.
        if (row >= 0 && static_cast<uint32_t>(row) < count) {
          // The row goes into the high half, counted from 1: row 0 gives 65536 and row 2 gives
          // 196608. Without the 1, row 0 would look like choice 0, which the delete button uses on
          // the local-link screen.
          choice = (static_cast<uint32_t>(row) + 1) * 65536u;
          result = kShellResultProceed;
        }
      } else if (TakeEither(kMenuBack, kMenuBButton)) {
        result = kShellResultBack;
      } else if (LatchButtonPress(kMenuRefresh)) {
        // Small enough not to meet a row's choice, the lowest of which is 65536.
        choice = 1;
        result = kShellResultProceed;
      }
      return;
    }
    case kLevelSelection:
    case kCustomMatchLevelSelection:
      // The flag is set by the list callbacks once a level or campaign has been chosen, so the
      // press is not read again here.
      if (CCampaignList::Get().GetFlagA() != 0) {
        // Choice 1 is for an unflagged campaign picked on the level screen; a flagged one, and
        // every pick on the search's level screen, gives 0.
        choice = screen == kLevelSelection && !CCampaignList::Get().IsCurrentCampaignFlagged() ? 1 : 0;
        result = kShellResultProceed;
      } else {
        BackElseFriends();
      }
      return;
    case kCoopDifficulty:
      if (TakeEither(kMenuAction, kMenuStart)) {
        const uint32_t item = static_cast<uint32_t>(FocusedMenuItem(page));
        ShellMatchOptions().SetCoopDifficulty(item);
        if (CProfileManager* profiles = CProfileManager::Get()) {
          const uint32_t count = profiles->GetProfileCount();
          // Written only when the current index names an existing profile; otherwise the
          // difficulty lives in the match options alone.
          if (count != 0 && profiles->GetCurrentIndex() < count) profiles->GetMatchSettings()->matchExtra = item;
        }
        LOG_INFO(logcat::kUI, "co-op difficulty %u chosen", item);
        choice = 0;
        // Goes back even though a choice was made.
        result = kShellResultBack;
      } else {
        BackElseFriends();
      }
      return;
    case kInMatchMenu: {
      // With no page there is no menu to read, so the screen is left with the same result as a
      // resume, but without the sound and camera steps.
      if (page == nullptr) {
        choice = 0;
        result = kShellResultProceed;
        return;
      }
      const int32_t item = FocusedMenuItem(page);
      // Start and B resume from any row, action only from item 0. The item is tested first, so on
      // other rows the action press is not taken here and is still there for the branch below.
      const bool resume = TakeEither(kMenuStart, kMenuBButton) || (item == 0 && LatchButtonPress(kMenuAction));
      if (resume) {
        if (CMenuSounds* menu = CMenuSounds::Get()) {
          ShowMenu(false, menu, true);
          // Reset along with hiding the menu, so the pause is no longer marked as the menu's.
          menu->paused_by_menu = 0;
        }
        SetCameraMenuDrift(false);
        CameraSystemMenuState().view_flags |= CameraMenuDrift::kViewResumedFromMenu;
        LOG_INFO(logcat::kUI, "match resumed");
        choice = 0;
        result = kShellResultProceed;
      } else if (LatchButtonPress(kMenuAction)) {
        switch (item) {
          case 1: {
            const CProfileManager* profiles = CProfileManager::Get();
            // The exit depends on whether 32 blocks are free and on how many replays the profile
            // holds; without a profile manager the count is 0.
            choice = PauseReplayChoice(CheckFreeBlocks(kReplaySpaceBlocks, nullptr),
                                       profiles != nullptr ? profiles->GetReplayCount() : 0);
            result = kShellResultProceed;
            break;
          }
          case 2:
            // The same number as case 5 uses, told apart by the call result.
            choice = 5;
            result = kShellResultCall;
            break;
          case 3:
            choice = 1;
            result = kShellResultProceed;
            break;
          case 4:
            choice = 4;
            result = kShellResultProceed;
            break;
          case 5:
            choice = 5;
            result = kShellResultProceed;
            break;
          default:
            break;
        }
      } else {
        HandleFriendsButton();
      }
      return;
    }
    case kQuitConfirm:
      // Only MENU_ACTION counts: item 0 stays, item 1 leaves the level.
      if (LatchButtonPress(kMenuAction)) {
        const int32_t item = FocusedMenuItem(page);
        if (item == 1) {
          // The package request needs a setup record, but the loaded flag is cleared and the
          // screen left with or without one.
          if (CGameSetup* setup = CGameSetup::Get()) setup->RequestPackage("shell.pak");
          CShellData::Get().SetFlag(kShellFlagLevelLoaded, false);
          LOG_INFO(logcat::kUI, "level quit for the front end");
          choice = 0;
          result = kShellResultProceed;
        } else if (item == 0) {
          result = kShellResultBack;
        }
      }
      return;
    case kBoardCampaigns:
      if (TakeEither(kMenuAction, kMenuStart)) {
        CLeaderBoardView& view = CLeaderBoardView::Get();
        CCampaignList& campaigns = CCampaignList::Get();
        // When the focused row has no campaign, the view keeps the board it had, and the request
        // below is made for that one.
        if (const CampaignEntry* entry = campaigns.GetEntry(static_cast<uint32_t>(FocusedMenuItem(page)))) {
          view.boardId = entry->CampaignId();
          view.leaderboardId = static_cast<int32_t>(COnlineManager::LeaderboardOfCampaign(entry->CampaignId()));
        }
        // The page settings first: the rank look-up runs before the page
        // and puts them back when it answered.
        FetchFromRank(view.first + 1);
        COnlineManager::Get().stats.page_size = kPageRows;
        view.RequestLocalRank();
        LOG_INFO(logcat::kUI, "leaderboard %d of campaign %08X chosen", view.leaderboardId, view.boardId);
        choice = 0;
        result = kShellResultProceed;
      } else {
        BackElseFriends();
      }
      return;
    case kBoardList: {
      CLeaderBoardView& view = CLeaderBoardView::Get();
      // Page changes are fetched only in scope 0; in another scope the mark stays set and the
      // presses below are handled.
      if (view.pageChanged != 0 && view.scope == 0) {
        view.pageChanged = 0;
        // `first` counts from 0 and ranks from 1, so a view starting at row 16 asks from rank 17.
        FetchFromRank(view.first + 1);
        choice = 2;
        result = kShellResultProceed;
      } else if (TakeEither(kMenuAction, kMenuStart)) {
        // On an empty board the press is taken but opens nothing.
        if (view.rowCount != 0) {
          choice = 0;
          result = kShellResultProceed;
        }
      } else if (LatchButtonPress(kMenuDelete)) {
        choice = 1;
        result = kShellResultProceed;
      } else {
        BackElseFriends();
      }
      return;
    }
    case kBoardFilter: {
      // The highlight callback sees the same presses: they are looked at,
      // not taken.
      CButtonLatches* latches = CButtonLatches::Get();
      // False leaves the press in its latch. Without latches this counts as not pressed, and the
      // back and friends handling still runs.
      const bool pressed =
          latches != nullptr && (latches->LatchPressIf(kMenuAction, false) || latches->LatchPressIf(kMenuStart, false));
      if (!pressed) {
        BackElseFriends();
        return;
      }
      CLeaderBoardView& view = CLeaderBoardView::Get();
      // The scope and filter rows only record a setting in the view and keep the screen up; items
      // 2, 3 and 7 go on to apply both settings.
      switch (FocusedMenuItem(page)) {
        case 0:
          view.scope = 0;
          return;
        case 1:
          view.scope = 1;
          return;
        case 4:
          view.filter = 0;
          return;
        case 5:
          view.filter = 1;
          return;
        case 6:
          view.filter = 2;
          return;
        case 2:
        case 3:
        case 7:
          break;
        default:
          return;
      }
      // The view returns to the top, because a position in the old list means nothing in the newly
      // filtered one.
      view.cursor = 0;
      view.jump = 1;
      view.first = 0;
      // The plain request comes first: it drops the pivot bit an earlier filter may have left, and
      // the filters below then change it.
      FetchFromRank(1);
      COnlineManager& online = COnlineManager::Get();
      CStatsBoard& stats = online.stats;
      // Set or cleared on each apply, since FetchFromRank leaves this bit as it finds it.
      stats.flags = static_cast<uint8_t>(view.scope == 1 ? (stats.flags | CStatsBoard::kFriendsMode)
                                                         : (stats.flags & ~CStatsBoard::kFriendsMode));
      if (view.filter == 1) {
        const OnlineUser self = online.SignedInUser();
        stats.pivot.user_id = self.user_id;
        stats.pivot.user_flags = self.user_flags;
        // Has to follow FetchFromRank, which would clear the pivot bit again.
        stats.flags |= CStatsBoard::kAroundPivot | CStatsBoard::kRequestPending;
      } else if (view.filter == 2) {
        // Asks a second time, replacing the start rank of 1 with -1; the request is still a single
        // pending one.
        FetchFromRank(-1);
      }
      LOG_INFO(logcat::kUI, "leaderboard filter applied: scope %d, filter %d", view.scope, view.filter);
      result = kShellResultProceed;
      return;
    }
    default:
      HandleOwnScreen();
      return;
  }
}
