/*
 * Sets up and resets the gameplay context's panel, and hides or shows the HUD's side elements as
 * the zoom button is held or let go. The panel is one shared object, and its text box is also what
 * CHUDTextBox::Get returns.
 */
#include "hud/gameplay_input_context.h"

#include "core/input/input_tag_state.h"
#include "core/text/crc_string.h"
#include "hud/hud_controller.h"
#include "hud/hud_draw.h"
#include "hud/hud_state_machine.h"
#include "hud/hud_tint.h"
#include "hud/hud_zoom_view.h"
#include "input/input_context.h"

GameplayContextPanel& GameplayPanel() {
  static GameplayContextPanel panel;
  return panel;
}

CHUDTextBox& CHUDTextBox::Get() { return GameplayPanel().text_box; }

void InitGameplayInputContext() {
  StartHUDInputContext();
  GameplayContextPanel& panel = GameplayPanel();
  panel.flags |= GameplayContextPanel::kAutoSelect;
  float width = 0.0f, height = 0.0f;
  HUDScreenSize(&width, &height);
  CHUDTextBox& box = panel.text_box;
  box.fade = 0.0f;
  box.values[0] = box.values[1] = 0.0f;
  // On a 1280 x 720 display the anchor is (640, 612).
  box.anchor_x = static_cast<int32_t>(width * 0.5f);
  box.anchor_y = static_cast<int32_t>(height * 0.85f);
  box.alignment = CHUDTextBox::kAlignCentreX | CHUDTextBox::kAlignCentreY;
  box.Layout();
  box.font = CrcStringConst("CONSOLE");
  box.wrap_width = static_cast<int32_t>(width * 0.5f);
  panel.state = 0;
}

void ResetGameplayContextPanel() {
  GameplayContextPanel& panel = GameplayPanel();
  // Drops the auto-select flag as well, so a reset made after the set-up leaves it off.
  panel.flags = 0;
  panel.state = 0;
  panel.last_region = 0;
  CHUDController::Get().spectator_state = CHUDController::kPlaying;
}

void GameplayInputSecondHandler(CInputContext* context, uint32_t) {
  if (context == nullptr) return;
  // The count is tested first, as the context may hold fewer states than the tag's index.
  const bool held = kZoomButtonTag < context->DigitalStateCount() &&
                    (context->DigitalStates()[kZoomButtonTag].flags & kTagDown) != 0;
  CHUDController& hud = CHUDController::Get();
  if (!HUDElementsHidden() && held) {
    // Cleared so that letting the button go can show the elements again.
    hud.zoom_latch = false;
    SetHUDZoomedView(true, false);
  } else if (HUDElementsHidden() && !held && !hud.zoom_latch) {
    CHUDStateMachine& machine = CHUDStateMachine::Get();
    const CHUDState* state = machine.Current();
    if (state != &machine.precision && state != &machine.vehicle_precision) SetHUDZoomedView(false, false);
  }
  if (!HUDElementsHidden()) hud.zoom_latch = false;
}
