// The input handlers of the multiplayer screens and of the quit question
// that both kinds of game share.
#include "app/game_setup.h"
#include "core/debug/log.h"
#include "input/input_map_table.h"
#include "shell/shell_data.h"
#include "shell/shell_flow.h"
#include "ui/button_latches.h"
#include "ui/ui_list.h"
#include "ui/ui_widget.h"

namespace {
constexpr uint32_t kQuitConfirm = 137;
}  // namespace

void CShellFlowBase::HandleMultiplayerScreen() {
  switch (screen) {
    case kQuitConfirm:
      // Item 1 leaves the level for the front end; any other goes back.
      if (TakeEither(kMenuAction, kMenuStart)) {
        if (FocusedMenuItem(page) == 1) {
          if (CGameSetup* setup = CGameSetup::Get()) setup->RequestPackage("shell.pak");
          CShellData::Get().SetFlag(kShellFlagLevelLoaded, false);
          LOG_INFO(logcat::kUI, "level quit for the front end");
          choice = 0;
          result = kShellResultProceed;
        } else {
          result = kShellResultBack;
        }
      } else if (TakeEither(kMenuBack, kMenuBButton)) {
        result = kShellResultBack;
      }
      return;
    default:
      HandleOwnScreen();
      return;
  }
}
