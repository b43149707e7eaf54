// The input handlers of the level loading, the in-level screens and the
// return to the front end.
#include "app/app_state.h"
#include "app/game_setup.h"
#include "core/debug/log.h"
#include "core/text/crc_string.h"
#include "input/input_map_table.h"
#include "rules/rules_services.h"
#include "shell/in_level_overlays.h"
#include "shell/menu_flow.h"
#include "shell/shell_services.h"
#include "shell/shell_data.h"
#include "shell/shell_flow.h"
#include "shell/shell_state.h"
#include "ui/button_latches.h"
#include "ui/ui_manager.h"
#include "ui/ui_list.h"
#include "ui/ui_widget.h"

namespace {
constexpr uint32_t kLevelLoading = 58;
constexpr uint32_t kPlayScreen = 61;
constexpr uint32_t kPlayScreenReplay = 106;
constexpr uint32_t kPauseMenu = 62;
constexpr uint32_t kPausedView = 63;
constexpr uint32_t kFrontEndLoading = 84;
constexpr uint32_t kScoreOverview = 80;
constexpr uint32_t kScorePerformance = 81;
constexpr uint32_t kScoreMedals = 82;

// The mission's end: the menu of the mission-over kind and the scores.
bool TakeMissionOver(CMenuSounds* menu) {
  CScoreKeeper& keeper = CScoreKeeper::Get();
  if (keeper.mission_over == 0 || menu == nullptr) return false;
  menu->kind = kMenuKindMissionOver;
  keeper.mission_over = 0;
  ShowMenu(true, menu, true);
  LOG_INFO(logcat::kUI, "mission over: the scores are shown");
  return true;
}

// Leaves the level for the front end.
void ReturnToFrontEnd(CShellData& data) {
  if (CGameSetup* setup = CGameSetup::Get()) setup->RequestPackage("shell.pak");
  data.SetFlag(kShellFlagLevelLoaded, false);
}
}  // namespace

void CShellFlowBase::HandleLevelScreen() {
  CShellData& data = CShellData::Get();
  CMenuSounds* menu = CMenuSounds::Get();
  switch (screen) {
    case kLevelLoading:
      // The level's pages are loaded: the level starts (the intro movies
      // come with the movie player).
      if (data.Flag(kShellFlagLevelLoaded)) {
        choice = 0;
        result = kShellResultProceed;
      } else if (data.Flag(kShellFlagLoadFailed)) {
        if (CGameSetup* setup = CGameSetup::Get()) setup->RequestPackage("shell.pak");
        CAppStateManager::Get().SelectState(CrcStringConst("Shell"));
        choice = 2;
        result = kShellResultProceed;
      }
      return;
    case kPlayScreen:
    case kPlayScreenReplay:
      // The pause button asked for the pause menu.
      if (menu != nullptr && menu->kind == kMenuKindPause) {
        ShowMenu(true, menu, true);
        menu->kind = kMenuKindNone;
        choice = 0;
        result = kShellResultProceed;
        LOG_INFO(logcat::kUI, "level paused");
      } else if (TakeMissionOver(menu)) {
        choice = IsMultiplayerGame() && CScoreKeeper::Get().game_over != 0 ? 12 : 2;
        result = kShellResultProceed;
      } else {
        OpenRequestedOverlay(*this, menu);
      }
      return;
    case kScoreOverview:
    case kScorePerformance:
    case kScoreMedals: {
      // The triggers turn the pages; A or START goes on.
      static constexpr uint32_t kPageChoices[3][2] = {{5, 4}, {3, 5}, {4, 3}};
      const uint32_t* pages = kPageChoices[screen - kScoreOverview];
      if (LatchButtonPress(kMenuLeftTrigger)) {
        choice = pages[0];
        result = kShellResultProceed;
      } else if (LatchButtonPress(kMenuRightTrigger)) {
        choice = pages[1];
        result = kShellResultProceed;
      } else if (TakeEither(kMenuAction, kMenuStart) || AnyStartPressed()) {
        const CScoreKeeper& keeper = CScoreKeeper::Get();
        if (keeper.winning_faction == CScoreKeeper::kNoWinner ||
            keeper.winning_faction != CPlayerManager::Get().current_faction) {
          // The mission failed: the abort screen offers a restart.
          if (menu != nullptr) menu->kind = kMenuKindFailedPause;
          choice = 2;
        } else {
          ReturnToFrontEnd(data);
          choice = 0;
        }
        result = kShellResultProceed;
        LOG_INFO(logcat::kUI, "scores left: mission %s", choice == 0 ? "won" : "failed");
      } else {
        HandleFriendsButton();
      }
      return;
    }
    case kPauseMenu:
      if (TakeEither(kMenuStart, kMenuBButton)) {
        choice = 0;
        result = kShellResultProceed;
      } else if (LatchButtonPress(kMenuAction)) {
        switch (FocusedMenuItem(page)) {
          case 0:
            choice = 0;
            result = kShellResultProceed;
            break;
          case 2:
            choice = 5;
            result = kShellResultProceed;
            break;
          case 3:
            choice = 1;
            result = kShellResultProceed;
            break;
          case 5:
            RequestObjectivesOverlay(menu);
            choice = 0;
            result = kShellResultProceed;
            break;
          default:
            break;
        }
      } else {
        HandleFriendsButton();
      }
      return;
    case kPausedView:
      // Back from the pause menu: the menu closes and play goes on.
      if (menu != nullptr) {
        ShowMenu(false, menu, true);
        menu->paused_by_menu = 0;
      }
      choice = 0;
      result = kShellResultProceed;
      LOG_INFO(logcat::kUI, "level resumed");
      return;
    case kFrontEndLoading:
      // Back in the front end after a level: the music starts again and
      // the flow moves on.
      if (CShellState::Get().IsActive() && data.Flag(kShellFlagLevelLoaded)) {
        CShellState::Get().StartMusic();
        choice = 0;
        result = kShellResultProceed;
      }
      return;
    default:
      if (!HandleOverlayScreen(*this, menu)) HandleOwnScreen();
      return;
  }
}
