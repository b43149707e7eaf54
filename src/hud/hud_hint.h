#pragma once
// What the HUD is told by the command cursor: the hint shown for what lies
// under the cursor (an index 0 to 17, 0 showing none) and that the pending
// path of the order being prepared changed, so its display starts again.
#include <cstdint>

struct HUDHintState {
  uint32_t hint = 0;
  // Calls that changed the hint shown, and pending-path changes.
  uint32_t hint_changes = 0;
  uint32_t path_changes = 0;
  uint32_t path_points = 0;
};

HUDHintState& HUDHint();
// The hint marker: the index shown from now on (above 17: none).
void ShowHUDHint(uint32_t hint);
// The pending path now holds `points` points.
void NotifyHUDPendingPath(uint32_t points);
// The level's end: no hint, no path.
void ResetHUDHint();
