#pragma once
// The small steps the lower-left HUD block's parts share: setting a widget
// up at level start, marking it drawn for this frame, placing it, and the
// block's two scales (positions and sizes, 640 x 480 reference units to
// pixels).
#include <cstdint>

#include "hud/hud_elements.h"
#include "hud/hud_settings.h"

inline constexpr uint32_t kRosterWhite = 0xFFFFFFFFu;

// The persistent ring member with the texture (0 for none), layer and
// alignment; not drawn until marked.
void SetUpRosterWidget(CHUDWidget& widget, uint32_t texture_hash, uint32_t layer, uint32_t alignment);
inline void MarkDrawn(CHUDWidget& widget, bool drawn = true) {
  if (drawn) widget.element.flags |= hud_element_flag::kShown;
  else widget.element.flags &= ~hud_element_flag::kShown;
}
inline bool IsMarkedDrawn(const CHUDWidget& widget) {
  return (widget.element.flags & hud_element_flag::kShown) != 0;
}
inline void PlaceRosterWidget(CHUDWidget& widget, float x, float y, float width, float height) {
  widget.element.x = x;
  widget.element.y = y;
  widget.element.width = width;
  widget.element.height = height;
}
// The colour with the widget's alpha kept.
inline void SetColourKeepAlpha(CHUDWidget& widget, uint32_t colour) {
  widget.element.colour = (colour & 0x00FFFFFFu) | (widget.element.colour & 0xFF000000u);
}

// P (positions) and S (sizes) of the block, and its centre C = "DPadLoc" x P.
struct RosterScales {
  HUDPair p, s, c;
};
RosterScales GetRosterScales();
