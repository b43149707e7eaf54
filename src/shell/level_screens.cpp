// The input handlers of the level loading, the in-level screens and the
// return to the front end.
#include "app/app_state.h"
#include "app/game_setup.h"
#include "core/debug/log.h"
#include "core/text/crc_string.h"
#include "input/input_map_table.h"
#include "shell/menu_flow.h"
#include "shell/shell_data.h"
#include "shell/shell_flow.h"
#include "shell/shell_state.h"
#include "ui/button_latches.h"
#include "ui/ui_list.h"
#include "ui/ui_widget.h"

namespace {
constexpr uint32_t kLevelLoading = 58;
constexpr uint32_t kPlayScreen = 61;
constexpr uint32_t kPlayScreenReplay = 106;
constexpr uint32_t kPauseMenu = 62;
constexpr uint32_t kFrontEndLoading = 84;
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
      }
      return;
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
          default:
            break;
        }
      } else {
        HandleFriendsButton();
      }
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
      HandleOwnScreen();
      return;
  }
}
