#pragma once
// Shared HUD drawing: the two screen-side tints and the switch that hides
// or shows the HUD's side elements (roster, panels, cursors) for
// cinematics, the kill camera and the zoom.
#include <cstdint>

class CHUDTint {
 public:
  static CHUDTint& Get();
  // Lowers both intensities by seconds / decay (not at all for a decay of
  // 0); below 0.0001 an intensity becomes 0.
  void Fade(float seconds, float decay);
  // Draws the side's tint; nothing at 0.0001 or below.
  void DrawSide(int side);
  // Left and right intensity, 0 to 1.
  float alpha[2] = {0.0f, 0.0f};
  uint32_t sides_drawn = 0;

 private:
  CHUDTint() = default;
};

// Hides (true) or shows the side elements; the same value again does
// nothing unless forced.
void SetHUDElementsHidden(bool hidden, bool force);
bool HUDElementsHidden();
// Level teardown: shown again.
void ResetHUDElementsHidden();
