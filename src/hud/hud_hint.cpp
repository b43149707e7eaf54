/*
 * Keeps one HUD hint state, made on first use; the setters change it in place and the reset
 * replaces it whole, counters included.
 */
#include "hud/hud_hint.h"

namespace {
constexpr uint32_t kLastHint = 17;
}  // namespace

HUDHintState& HUDHint() {
  static HUDHintState state;
  return state;
}

void ShowHUDHint(uint32_t hint) {
  HUDHintState& state = HUDHint();
  if (hint > kLastHint) hint = 0;
  if (hint != state.hint) ++state.hint_changes;
  state.hint = hint;
}

void NotifyHUDPendingPath(uint32_t points) {
  HUDHintState& state = HUDHint();
  ++state.path_changes;
  state.path_points = points;
}

void ResetHUDHint() { HUDHint() = HUDHintState{}; }
