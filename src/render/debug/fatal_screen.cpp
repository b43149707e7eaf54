/*
 * Prints coloured text with a black shadow into a 32-bit frame buffer supplied by the caller.
 * FatalPrintText walks the bytes: some change the pen's colour or position, the rest go to
 * DrawGlyph, which reads the one-bit font image and writes through PutPixel. Frame buffer, pen and
 * colour form one global state shared by these calls without a lock. Darken or clear before
 * printing, since both rewrite the whole frame. The font image is built on first use and outlives
 * FatalScreenReset.
 */
#include "render/debug/fatal_screen.h"

#include <cstdarg>
#include <cstdio>

#include "render/pixel_font.h"

namespace {

// The pitch counts pixels, not bytes, and doubles as the width that text is clipped and wrapped
// against.
struct FatalScreenState {
  uint32_t* pixels = nullptr;
  int height = 0;
  int pitch = 0;
  int pen_x = kFatalLeftMargin;
  int pen_y = kFatalLeftMargin;
  uint32_t colour = 0;
};

FatalScreenState g_screen;

// The font image lives in static storage so that the crash handler never
// allocates; building it twice gives the same bytes, so a build interrupted
// by a signal is harmless.
uint8_t g_font_image[kFatalGlyphHeight][kFatalFontRowBytes];
bool g_font_built = false;

// The pixel font's 5x7 glyphs are drawn at twice their size, one pixel in
// from the cell's top-left corner, filling 10x14 of the 12x16 cell.
constexpr int kGlyphScale = 2;
constexpr int kGlyphInset = 1;

// Bits are only ORed in, so the image must start from zero. For 'A' (0x41) the cell begins at x =
// 12 * 32 = 384; a lit top-left font pixel fills x 385 to 386 and y 1 to 2, which is bits 0x40 and
// 0x20 of byte 48 in those rows.
void BuildFontImage() {
  for (auto& row : g_font_image)
    for (uint8_t& byte : row) byte = 0;
  for (int c = kFatalFirstGlyph; c <= kFatalLastGlyph; ++c) {
    const uint8_t* rows = PixelFontGlyph(static_cast<char>(c));
    const int cell_x = kFatalGlyphWidth * (c - kFatalFirstGlyph);
    for (int gy = 0; gy < kPixelFontHeight; ++gy) {
      for (int gx = 0; gx < kPixelFontWidth; ++gx) {
        if (!(rows[gy] & (0x10 >> gx))) continue;
        for (int sy = 0; sy < kGlyphScale; ++sy) {
          for (int sx = 0; sx < kGlyphScale; ++sx) {
            const int x = cell_x + kGlyphInset + gx * kGlyphScale + sx;
            const int y = kGlyphInset + gy * kGlyphScale + sy;
            g_font_image[y][x >> 3] = static_cast<uint8_t>(g_font_image[y][x >> 3] | (0x80 >> (x & 7)));
          }
        }
      }
    }
  }
  // Set last, so that a build cut short is started again by the next FatalFontImage call.
  g_font_built = true;
}

// Writes the colour's three bytes into the pixel at (x, y); pixels outside
// the frame buffer are skipped, so long output can never run past its end.
void PutPixel(int x, int y, uint32_t colour) {
  if (g_screen.pixels == nullptr || x < 0 || y < 0 || x >= g_screen.pitch || y >= g_screen.height) return;
  uint32_t& pixel = g_screen.pixels[static_cast<size_t>(y) * static_cast<size_t>(g_screen.pitch) + x];
  const uint32_t blue = colour >> 24;
  const uint32_t green = (colour >> 16) & 0xFFu;
  const uint32_t red = (colour >> 8) & 0xFFu;
  // The pen colour 0x0000FF00 (red) becomes 0x00FF0000 here, under the pixel's old top byte.
  pixel = (pixel & 0xFF000000u) | (red << 16) | (green << 8) | blue;
}

void DrawGlyph(char c) {
  if (c < kFatalFirstGlyph || c > kFatalLastGlyph) return;
  const uint8_t* image = FatalFontImage();
  const int strip = kFatalGlyphWidth * (c - kFatalFirstGlyph);
  for (int row = 0; row < kFatalGlyphHeight; ++row) {
    const uint8_t* bits = image + row * kFatalFontRowBytes;
    for (int col = 0; col < kFatalGlyphWidth; ++col) {
      const int x = strip + col;
      if (!(bits[x >> 3] & (0x80 >> (x & 7)))) continue;
      PutPixel(g_screen.pen_x + col, g_screen.pen_y + row, g_screen.colour);
      // The shadow falls one pixel right and down. Rows are drawn from the top, so where that spot
      // is itself lit, the next row paints the colour back over it.
      PutPixel(g_screen.pen_x + col + 1, g_screen.pen_y + row + 1, 0);
    }
  }
}

void NewLine() {
  g_screen.pen_x = kFatalLeftMargin;
  g_screen.pen_y += kFatalLineAdvance;
}

}  // namespace

uint32_t FatalColourWord(int colourByte) {
  static constexpr uint32_t kColours[8] = {0,           0xFFFFFF00u, 0x0000FF00u, 0x00FF0000u,
                                           0xFF000000u, 0x00FFFF00u, 0xFFFF0000u, 0xFF00FF00u};
  return colourByte >= 1 && colourByte <= 7 ? kColours[colourByte] : 0;
}

// The buffer is borrowed, not copied: it must stay valid until it is replaced or reset. Pen and
// colour are left as they were.
void FatalSetFrameBuffer(uint32_t* pixels, uint32_t height, uint32_t pitch) {
  // Sizes beyond int range are treated as no frame buffer rather than wrapped.
  if (pixels == nullptr || height == 0 || pitch == 0 || height > 0x7FFFFFFFu || pitch > 0x7FFFFFFFu) {
    g_screen.pixels = nullptr;
    g_screen.height = 0;
    g_screen.pitch = 0;
    return;
  }
  g_screen.pixels = pixels;
  g_screen.height = static_cast<int>(height);
  g_screen.pitch = static_cast<int>(pitch);
}

bool FatalHasFrameBuffer() { return g_screen.pixels != nullptr; }

FatalFrameBuffer FatalGetFrameBuffer() {
  return {g_screen.pixels, static_cast<uint32_t>(g_screen.height), static_cast<uint32_t>(g_screen.pitch)};
}

void FatalSetPen(int x, int y) {
  g_screen.pen_x = x;
  g_screen.pen_y = y;
}
int FatalPenX() { return g_screen.pen_x; }
int FatalPenY() { return g_screen.pen_y; }
void FatalSetPenColour(uint32_t colour) { g_screen.colour = colour; }
uint32_t FatalPenColour() { return g_screen.colour; }

void FatalScreenReset() { g_screen = FatalScreenState{}; }

void FatalPrintf(const char* format, ...) {
  static char buffer[kFatalPrintBufferSize];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  FatalPrintText(buffer);
}

void FatalPrintText(const char* text) {
  if (text == nullptr) return;
  for (const char* p = text; *p != '\0'; ++p) {
    char c = *p;
    if (c >= 1 && c <= 7) {
      g_screen.colour = FatalColourWord(c);
    } else if (c == '\n') {
      NewLine();
    } else if (c == '\r') {
      g_screen.pen_x = kFatalLeftMargin;
    } else {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      // 62 is the left margin plus one cell, which keeps a 50-pixel margin on the right. At a
      // pitch of 640 the last cell starts at 578, giving 45 characters a line. The wrap waits for
      // the next character, so a line feed after a full line leaves no blank line.
      if (g_screen.pen_x > g_screen.pitch - 62) NewLine();
      DrawGlyph(c);
      g_screen.pen_x += kFatalGlyphWidth;
    }
  }
}

void FatalClearScreen() {
  if (g_screen.pixels == nullptr) return;
  const size_t count = static_cast<size_t>(g_screen.height) * static_cast<size_t>(g_screen.pitch);
  for (size_t i = 0; i < count; ++i) g_screen.pixels[i] = 0;
}

void FatalDarkenScreen() {
  if (g_screen.pixels == nullptr) return;
  const size_t count = static_cast<size_t>(g_screen.height) * static_cast<size_t>(g_screen.pitch);
  // The mask removes the bit each byte receives from its neighbour in the shift: 0x00FF8001
  // becomes 0x007FC000, then 0x007F4000.
  for (size_t i = 0; i < count; ++i) g_screen.pixels[i] = (g_screen.pixels[i] >> 1) & 0x7F7F7F7Fu;
}

const uint8_t* FatalFontImage() {
  if (!g_font_built) BuildFontImage();
  return &g_font_image[0][0];
}
