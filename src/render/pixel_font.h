#pragma once
// A small 5x7 pixel font of our own, for screens drawn without the font
// system: the fatal screen, debug text, and pictures made by the data tools.
// Letters are upper case only; lower-case text is drawn in capitals.
#include <cstdint>
#include <string_view>

inline constexpr int kPixelFontWidth = 5;
inline constexpr int kPixelFontHeight = 7;
inline constexpr int kPixelFontAdvance = 6;  // glyph width plus one column of space

// Rows of the glyph, top first; bit 4 is the leftmost column. Characters
// without a glyph give a filled box.
const uint8_t* PixelFontGlyph(char c);

// Draws `text` into a 32-bit surface at (x, y) scaled by `scale`, clipped to
// the surface. Returns the x after the last glyph.
int DrawPixelText(uint32_t* pixels, int width, int height, int pitch, int x, int y, std::string_view text,
                  uint32_t colour, int scale = 1);

// Width in pixels of `text` at `scale`.
int PixelTextWidth(std::string_view text, int scale = 1);
