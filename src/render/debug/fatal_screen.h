#pragma once
// The fatal screen: coloured text printed with a built-in pixel font straight
// into a 32-bit frame buffer, for reports made when nothing else of the
// program can be trusted any more. It touches only memory: no allocation, no
// locks, so the crash handler may call everything here except FatalPrintf
// (which formats through the C library).
//
// Pixels are 32-bit with blue in the lowest byte; the pen colour's bits 24-31
// go to blue, 16-23 to green and 8-15 to red, and the top byte of a pixel is
// left as it was.
#include <cstdint>

inline constexpr int kFatalGlyphWidth = 12;
inline constexpr int kFatalGlyphHeight = 16;
inline constexpr int kFatalLineAdvance = 17;
inline constexpr int kFatalLeftMargin = 50;
inline constexpr int kFatalFontImageWidth = 1024;  // pixels of one row of the font image
inline constexpr int kFatalFontRowBytes = kFatalFontImageWidth / 8;
inline constexpr char kFatalFirstGlyph = 0x21;
inline constexpr char kFatalLastGlyph = 0x5F;
inline constexpr int kFatalPrintBufferSize = 1024;

// Pen colours selected by the bytes 1 to 7 inside printed text.
enum FatalColour : char {
  kFatalWhite = 1,
  kFatalRed = 2,
  kFatalGreen = 3,
  kFatalBlue = 4,
  kFatalYellow = 5,
  kFatalCyan = 6,
  kFatalMagenta = 7,
};
// The pen colour word of a colour byte 1..7 (0 for any other byte).
uint32_t FatalColourWord(int colourByte);

// Points the screen at a frame buffer of `height` rows of `pitch` pixels.
// A null pointer leaves the screen without one: printing then only moves
// the pen.
void FatalSetFrameBuffer(uint32_t* pixels, uint32_t height, uint32_t pitch);
bool FatalHasFrameBuffer();
struct FatalFrameBuffer {
  uint32_t* pixels = nullptr;
  uint32_t height = 0;
  uint32_t pitch = 0;
};
FatalFrameBuffer FatalGetFrameBuffer();

void FatalSetPen(int x, int y);
int FatalPenX();
int FatalPenY();
void FatalSetPenColour(uint32_t colour);
uint32_t FatalPenColour();

// Forgets the frame buffer, puts the pen at (50, 50) and its colour to 0.
void FatalScreenReset();

// Formats into a 1024-byte buffer (longer output is cut) and prints it.
void FatalPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Prints text as it is: colour bytes, line feeds, carriage returns, glyphs.
void FatalPrintText(const char* text);

// Sets every byte of the frame buffer to 0.
void FatalClearScreen();
// Halves every channel of every pixel.
void FatalDarkenScreen();

// The one-bit font image: 16 rows of 128 bytes, most significant bit first;
// the glyph of c (0x21..0x5F) is the 12-pixel strip at x = 12 * (c - 0x21).
// Built from the program's own pixel font on first use.
const uint8_t* FatalFontImage();
