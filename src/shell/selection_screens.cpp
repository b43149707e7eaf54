// The input handlers of the single-player menu, the level choice, the saves
// and the replay lists.
#include "shell/shell_flow.h"

void CShellFlowBase::HandleSelectionScreen() {
  switch (screen) {
    case 47:
      // The free-space check before a level: the save storage has room.
      choice = 0;
      result = kShellResultProceed;
      return;
    default:
      HandleOwnScreen();
      return;
  }
}
