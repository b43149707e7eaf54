/*
 * Places and draws one text block: SetText copies and measures the text, then has Layout turn
 * anchor, size and alignment into the rectangle whose top left corner Draw uses. The font must be
 * set before SetText, and a later change of anchor or alignment needs another Layout.
 */
#include "hud/hud_text_box.h"

#include <algorithm>

#include "hud/hud_draw.h"
#include "render/font.h"

namespace {
// The HUD shadow colour's alpha (black at full alpha).
constexpr uint32_t kShadowColour = 0xFF000000u;

uint8_t FadedAlpha(uint32_t colour, float fade) {
  // Alpha 128 at fade 0.5 gives 64; at fade 2 it gives 256, clamped to 255 because the cast needs
  // a value in range.
  const float alpha = static_cast<float>(colour >> 24) * fade;
  return static_cast<uint8_t>(std::clamp(alpha, 0.0f, 255.0f));
}
}  // namespace

void CHUDTextBox::Layout() {
  int32_t left = anchor_x;
  // Anchor 100 and width 41 give left 80 and right 121, as the half is rounded down.
  if (alignment & kAlignCentreX) left -= width / 2;
  else if (alignment & kAlignRight) left -= width;
  int32_t top = anchor_y;
  if (alignment & kAlignCentreY) top -= height / 2;
  else if (alignment & kAlignBottom) top -= height;
  rect[0] = left;
  rect[1] = top;
  rect[2] = left + width;
  rect[3] = top + height;
}

void CHUDTextBox::SetText(const char16_t* new_text) {
  const CFont* found = font != 0 ? CFontManager::Find(font) : nullptr;
  if (found == nullptr || new_text == nullptr) return;
  if (new_text[0] == 0) {
    width = height = 0;
    text[0] = 0;
  } else {
    uint32_t length = 0;
    // Stopping at 255 leaves the last array element for the terminator.
    while (length < kTextLimit && new_text[length] != 0) {
      text[length] = new_text[length];
      ++length;
    }
    text[length] = 0;
    // Passes the wrap width in and takes the measured width out.
    int32_t w = wrap_width, h = 0;
    CFont::MeasureText(found, text, &w, &h, 0, -1);
    width = w;
    height = h;
  }
  Layout();
}

void CHUDTextBox::Draw(uint32_t colour) {
  const CFont* found = font != 0 ? CFontManager::Find(font) : nullptr;
  if (found == nullptr) return;
  const uint8_t alpha = FadedAlpha(colour, fade);
  const uint8_t shadow_alpha = FadedAlpha(kShadowColour, fade);
  if (alpha == 0 && shadow_alpha == 0) return;
  const uint32_t text_colour = (colour & 0x00FFFFFFu) | uint32_t{alpha} << 24;
  const uint32_t shadow = (kShadowColour & 0x00FFFFFFu) | uint32_t{shadow_alpha} << 24;
  CFont::DrawTextInt(found, text, rect[0], rect[1], &text_colour, text_flag::kShadow, &shadow, -1);
  ++draws;
}
