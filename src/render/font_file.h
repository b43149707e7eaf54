#pragma once
// The ".fnt" font file (little-endian):
//
//   0   i32 glyph count N          16  i32 second row height
//   4   i32 line height            20  i32 texture width W (texels)
//   8   i32 row height             24  i32 texture height H (texels)
//   12  i32 split row
//   28  N glyph records of 5 bytes, sorted by character code:
//         u16 character code; u16 placement (bits 0-5 texture row, bits 6-15
//         left edge in texels); u8 (bits 0-1 channel, bits 2-7 advance)
//   then padding to the next multiple of 4, then W x H texel bytes in the
//   swizzled order of the device's 8-bit palettised format.
//
// Each texel packs four 2-bit coverage images: channel c lies in bits 2c and
// 2c+1. The shared font palette turns a texel into ARGB so that channels 0,
// 1, 2 and 3 come out in red, green, blue and alpha.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr size_t kFontHeaderBytes = 28;
inline constexpr size_t kFontGlyphBytes = 5;
// Largest texture side a font may have.
inline constexpr int32_t kFontMaxTextureSide = 1024;

struct FontGlyphRecord {
  uint16_t code = 0;
  uint16_t placement = 0;
  uint8_t info = 0;

  int32_t Row() const { return placement & 0x3F; }
  int32_t Left() const { return placement >> 6; }
  int32_t Channel() const { return info & 0x3; }
  int32_t Advance() const { return info >> 2; }
};

struct FontHeader {
  int32_t glyphCount = 0;
  int32_t lineHeight = 0;
  int32_t rowHeight = 0;
  int32_t splitRow = 0;
  int32_t secondRowHeight = 0;
  int32_t textureWidth = 0;
  int32_t textureHeight = 0;
};

struct FontFileData {
  FontHeader header;
  std::vector<FontGlyphRecord> glyphs;
  std::vector<uint8_t> texels;  // W x H, as stored
};

// Where the texels of a file with `glyphCount` glyphs begin: the first
// multiple of 4 at or after the glyph records.
size_t FontTexelOffset(int32_t glyphCount);

// Reads a whole ".fnt" file. The header is checked before anything is
// allocated: a glyph count of 0 or more, width and height powers of two up to
// 1024, line and row heights from 0 to 1024, the records and the texels
// within the file. False with the reason
// otherwise (the data is then left empty).
bool ParseFontFile(const uint8_t* bytes, size_t size, FontFileData* out, std::string* why);

// The bytes of a font file (the data tool writes fonts with it).
std::vector<uint8_t> WriteFontFile(const FontFileData& font);

// Entry i of the shared font palette, ARGB: alpha ((i >> 6) & 3) x 85, red
// (i & 3) x 85, green ((i >> 2) & 3) x 85, blue ((i >> 4) & 3) x 85.
uint32_t FontPaletteEntry(uint32_t index);

// The texture lines of a glyph's row: top line and the line below its last.
void FontRowLines(const FontHeader& header, int32_t row, int64_t* top, int64_t* bottom);
