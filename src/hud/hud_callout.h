#pragma once
// A callout of the unit status panel: a small triangle pointing at a screen
// point, a label beside it and an optional icon behind it, fading in when
// it appears and flashing between two label colours.
#include <cstdint>

#include "hud/hud_elements.h"

struct CHUDCallout {
  // Flags: hidden, pinned (held at full level).
  static constexpr uint32_t kHidden = 0x8;
  static constexpr uint32_t kPinned = 0x10;
  // Directions of the triangle's tip.
  static constexpr int32_t kUp = 0, kRight = 1, kDown = 2, kLeft = 3;
  static constexpr float kBlinkSeconds = 0.25f;
  static constexpr float kFadeStep = 0.01f;

  // Flashing, fade-in, then the alpha (level x 255.5, into the name
  // colour's alpha byte).
  void Update(float seconds);
  // The icon square (side 2H) behind the triangle for this frame only:
  // nothing without the icon flag.
  void PlaceWidget();
  // The triangle, its black shadow 2 pixels right and down first; false
  // when nothing was drawn (no label and no icon, alpha 0, no material).
  bool DrawLines() const;
  // The label beside the triangle in the "CONSOLE" font (the flash colour
  // while the blink phase is 1), with a black shadow; false when nothing
  // was drawn.
  bool DrawLabel() const;
  uint8_t Alpha() const { return static_cast<uint8_t>(name_colour >> 24); }
  // The triangle's corners for the current layout (tip first).
  void TriangleCorners(float out[3][2]) const;

  CHUDWidget widget;
  int32_t x = 0, y = 0;
  uint32_t name_colour = 0xFFFFFFFFu;
  uint32_t line_colour = 0xFFFFFFFFu;
  uint8_t blink_phase = 0;
  uint8_t icon = 0;
  uint32_t flash_colour = 0xFFFFFFFFu;
  int32_t direction = kUp;
  uint32_t label_key = 0;
  float blink_timer = 0.0f;
  float fade_in_time = 0.0f;
  float fade_in_level = 0.0f;
  float flash_time = 0.0f;
  uint32_t flags = 0;
};

// The triangle slots of the HUD's drawn triangles (their materials loaded
// by the unit roster at level start): the callouts' lines, the CE meter's
// fill and ticks, and the screen-edge flash.
inline constexpr int kCalloutTriangleSlot = 0;
inline constexpr int kCEFillTriangleSlot = 1;
inline constexpr int kCETicksTriangleSlot = 2;
inline constexpr int kFlashTriangleSlot = 3;
