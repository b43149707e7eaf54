#include "hud/hud_tint.h"

#include "hud/hud_draw.h"
#include "hud/hud_services.h"
#include "hud/unit_roster.h"
#include "input/order_cursors.h"

namespace {
bool g_elements_hidden = false;
constexpr float kTintFloor = 0.0001f;
}  // namespace

CHUDTint& CHUDTint::Get() {
  static CHUDTint tint;
  return tint;
}

void CHUDTint::Fade(float seconds, float decay) {
  for (float& value : alpha) {
    if (decay != 0.0f) value -= seconds / decay;
    if (value < kTintFloor) value = 0.0f;
  }
}

void CHUDTint::DrawSide(int side) {
  if (side < 0 || side > 1 || alpha[side] <= kTintFloor) return;
  // A full-height band at the screen's side, red fading with the intensity.
  float width = 0.0f, height = 0.0f;
  HUDScreenSize(&width, &height);
  CHUDElement band;
  band.width = width * 0.1f;
  band.height = height;
  band.x = side == 0 ? band.width * 0.5f : width - band.width * 0.5f;
  band.y = height * 0.5f;
  band.colour = 0x00FF0000u | static_cast<uint32_t>(alpha[side] * 255.0f) << 24;
  DrawHUDElementQuad(band);
  ++sides_drawn;
}

// The flag stands for the three gameplay cameras' hidden bit: the camera
// controllers keep no flag word of their own, and the HUD is its only
// reader.
void SetHUDElementsHidden(bool hidden, bool force) {
  if (g_elements_hidden == hidden && !force) return;
  g_elements_hidden = hidden;
  CUnitStatusPanel::Get().focus = hidden ? 1 : 0;
  CUnitRoster::Get().hidden = hidden ? 1 : 0;
  CTargetCursor::Get().SetHidden(hidden);
  CCursorInfo::Get().visible = hidden ? 0 : 1;
}

bool HUDElementsHidden() { return g_elements_hidden; }
void ResetHUDElementsHidden() {
  g_elements_hidden = false;
  CUnitStatusPanel::Get().focus = 0;
  CCursorInfo::Get().visible = 1;
}
