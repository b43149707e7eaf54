#pragma once
// The gameplay input context's level set-up and reset, and the team-death
// panel's fields it carries (state, flags, message line).
#include <cstdint>

#include "hud/hud_text_box.h"

struct GameplayContextPanel {
  static constexpr uint8_t kAutoSelect = 0x1;
  static constexpr uint8_t kWaiting = 0x2;
  int32_t state = 0;
  uint8_t flags = 0;
  CHUDTextBox text_box;
  uint32_t last_region = 0;
};
GameplayContextPanel& GameplayPanel();

// The level set-up: the context on "GAMEPLAY_COMMON" with its callbacks,
// the auto-select flag, the panel line centred at (0.5, 0.85) of the
// display in the "CONSOLE" font, the panel hidden.
void InitGameplayInputContext();
// The context's per-frame callback: the side elements hidden while the
// "ZOOM" button (tag 66) is held; shown again once it is up, the HUD is in
// neither precision state and the analog zoom's latch is clear.
class CInputContext;
inline constexpr uint16_t kZoomButtonTag = 66;
void GameplayInputSecondHandler(CInputContext* context, uint32_t elapsed_ms);
// Flags, panel state, spectator mode and navigation region back to 0.
void ResetGameplayContextPanel();
