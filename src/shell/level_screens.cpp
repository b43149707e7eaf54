// The input handlers of the level loading, the in-level screens and the
// return to the front end.
#include "shell/shell_flow.h"
#include "shell/shell_state.h"

void CShellFlowBase::HandleLevelScreen() {
  switch (screen) {
    case 84:
      // Back in the front end after a level: the music starts again and
      // the flow moves on.
      if (CShellState::Get().IsActive()) {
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
