#pragma once
// The HUD's layout values of "ui.ini" that the controller, the roster and
// the frame driver read: each key's default until the file gives it.
#include <cstdint>

struct HUDLayoutSettings {
  // [HUD_ConextSensitiveDisplay]: the busy icon's point on a 640 x 480
  // screen, its size and its colour.
  float csd_x = 590.0f;
  float csd_y = 400.0f;
  float csd_icon_size = 32.0f;
  uint32_t csd_object_colour = 0xFFFFFFFFu;
  // [RoleIndicators]: the callout triangle and the gap to its label.
  int32_t ri_tri_height = 8;
  int32_t ri_tri_half_width = 8;
  int32_t ri_separation = 4;
  // The time the side tints take to fade, in seconds (0: they do not fade).
  float tint_decay = 0.75f;
  // [HUD_SubtitleTicker] and [HUD_MessageTicker]: position, speed, space.
  float subtitle_ticker_y = 440.0f;
  float message_ticker_y = 20.0f;
  float ticker_speed = 40.0f;
  float ticker_space = 40.0f;
};

HUDLayoutSettings& HUDLayout();
// Reads the keys from "ui.ini" once per run; a key the file lacks or gives
// a value out of range keeps its default.
void LoadHUDLayoutSettings();
// Tests: the defaults back and the file read again on the next load.
void ResetHUDLayoutSettings();
