/*
 * Keeps the one shared move selection and resets it by assignment.
 */
#include "hud/move_selection.h"

HUDMoveSelection& GetMoveSelection() {
  static HUDMoveSelection selection;
  return selection;
}

void ResetMoveSelection() { GetMoveSelection() = HUDMoveSelection{}; }
