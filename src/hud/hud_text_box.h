#pragma once
// An anchored, aligned, fading line or block of text in one font: at most
// 255 wide characters, laid out around its anchor by its alignment bits.
#include <cstdint>

class CHUDTextBox {
 public:
  // The HUD's own message line (the gameplay context panel's), built at
  // start-up.
  static CHUDTextBox& Get();
  static constexpr uint32_t kTextLimit = 255;
  // Alignment bits: right edge on the anchor, centred across (wins over the
  // right edge), bottom edge on the anchor, centred down (wins over bottom).
  static constexpr uint32_t kAlignRight = 0x20;
  static constexpr uint32_t kAlignCentreX = 0x40;
  static constexpr uint32_t kAlignBottom = 0x80;
  static constexpr uint32_t kAlignCentreY = 0x100;

  // The rectangle from the anchor, the measured size and the alignment.
  void Layout();
  // Copies at most 255 characters, measures them in the font (wrapped at
  // the wrap width) and lays the box out; an empty text empties the box.
  // Nothing without a font or a text.
  void SetText(const char16_t* text);
  // Draws the text in the colour with its alpha times the fade, the shadow
  // likewise; nothing without a font or when both alphas are 0.
  void Draw(uint32_t colour);
  // Everything back to 0 (font, geometry, fades and text).
  void Clear() { *this = CHUDTextBox(); }

  uint32_t font = 0;  // the font's name hash; 0 draws nothing
  int32_t wrap_width = 0;
  int32_t anchor_x = 0, anchor_y = 0;
  int32_t width = 0, height = 0;
  uint32_t alignment = 0;
  int32_t rect[4] = {0, 0, 0, 0};
  float fade = 0.0f;
  float values[2] = {0.0f, 0.0f};
  char16_t text[kTextLimit + 1] = {};
  uint32_t draws = 0;
};
