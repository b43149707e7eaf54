#pragma once
// The HUD's move selection: the fire team (by its actor handle) and buddy
// team (-1 none, 0 first, 1 second) the next move order goes to, and
// whether the move menu was cancelled. A handle that no longer resolves
// chooses the selected team.
#include <cstdint>

struct HUDMoveSelection {
  uint32_t team_handle = 0;
  int32_t buddy = -1;
  uint8_t cancelled = 0;
};
HUDMoveSelection& GetMoveSelection();
// The selection back to none (a level's start and end).
void ResetMoveSelection();
