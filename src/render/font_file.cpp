/*
 * Turns the bytes of a font file into a FontFileData and back, and works out where things lie in
 * it. Parsing reads the header fields, checks them against the byte count before memory is
 * reserved, then copies records and texels; writing emits the same layout. Both take the texel
 * start from FontTexelOffset, so the padding agrees. The palette and row functions interpret
 * stored values: a texel as a colour, a row number as texture lines.
 */
#include "render/font_file.h"

#include <cstring>

namespace {

int32_t ReadI32(const uint8_t* p) {
  const uint32_t v = uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
  int32_t out = 0;
  std::memcpy(&out, &v, 4);
  return out;
}

uint16_t ReadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

void PutI32(std::vector<uint8_t>* out, int32_t value) {
  uint32_t v = 0;
  std::memcpy(&v, &value, 4);
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// v & (v - 1) clears the lowest set bit: 256 & 255 is 0, 96 & 95 is 64. Zero would pass that test
// too, hence v > 0.
bool PowerOfTwoSide(int32_t v) { return v > 0 && v <= kFontMaxTextureSide && (v & (v - 1)) == 0; }

}  // namespace

size_t FontTexelOffset(int32_t glyphCount) {
  const size_t end = kFontHeaderBytes + kFontGlyphBytes * static_cast<size_t>(glyphCount < 0 ? 0 : glyphCount);
  // Adding 3 and clearing the low two bits rounds up: 3 glyphs end at 28 + 15 = 43, so the texels
  // start at 44.
  return (end + 3) & ~size_t{3};
}

bool ParseFontFile(const uint8_t* bytes, size_t size, FontFileData* out, std::string* why) {
  *out = FontFileData{};
  auto fail = [&](const char* reason) {
    if (why != nullptr) *why = reason;
    *out = FontFileData{};
    return false;
  };
  if (bytes == nullptr || size < kFontHeaderBytes) return fail("shorter than its 28-byte header");
  FontHeader& h = out->header;
  h.glyphCount = ReadI32(bytes);
  h.lineHeight = ReadI32(bytes + 4);
  h.rowHeight = ReadI32(bytes + 8);
  h.splitRow = ReadI32(bytes + 12);
  h.secondRowHeight = ReadI32(bytes + 16);
  h.textureWidth = ReadI32(bytes + 20);
  h.textureHeight = ReadI32(bytes + 24);
  if (h.glyphCount < 0) return fail("negative glyph count");
  // Line and row heights are texel counts of the page.
  for (int32_t v : {h.lineHeight, h.rowHeight, h.secondRowHeight})
    if (v < 0 || v > kFontMaxTextureSide) return fail("line and row heights must be 0 to 1024");
  if (!PowerOfTwoSide(h.textureWidth) || !PowerOfTwoSide(h.textureHeight))
    return fail("texture width and height must be powers of two up to 1024");
  const size_t records = kFontGlyphBytes * static_cast<size_t>(h.glyphCount);
  if (records > size - kFontHeaderBytes) return fail("glyph records run past the end of the file");
  const size_t texel_offset = FontTexelOffset(h.glyphCount);
  const size_t texel_bytes = static_cast<size_t>(h.textureWidth) * static_cast<size_t>(h.textureHeight);
  // The first test guards the subtraction in the second: a file may end with its records at byte
  // 43 while the texels would start at 44.
  if (texel_offset > size || texel_bytes > size - texel_offset) return fail("texels run past the end of the file");
  out->glyphs.resize(static_cast<size_t>(h.glyphCount));
  for (int32_t i = 0; i < h.glyphCount; ++i) {
    const uint8_t* r = bytes + kFontHeaderBytes + kFontGlyphBytes * static_cast<size_t>(i);
    out->glyphs[static_cast<size_t>(i)] = FontGlyphRecord{ReadU16(r), ReadU16(r + 2), r[4]};
  }
  out->texels.assign(bytes + texel_offset, bytes + texel_offset + texel_bytes);
  return true;
}

std::vector<uint8_t> WriteFontFile(const FontFileData& font) {
  std::vector<uint8_t> out;
  const FontHeader& h = font.header;
  // The count written is the size of the record vector; header.glyphCount is not used.
  for (int32_t v : {static_cast<int32_t>(font.glyphs.size()), h.lineHeight, h.rowHeight, h.splitRow,
                    h.secondRowHeight, h.textureWidth, h.textureHeight})
    PutI32(&out, v);
  for (const FontGlyphRecord& g : font.glyphs) {
    out.push_back(static_cast<uint8_t>(g.code));
    out.push_back(static_cast<uint8_t>(g.code >> 8));
    out.push_back(static_cast<uint8_t>(g.placement));
    out.push_back(static_cast<uint8_t>(g.placement >> 8));
    out.push_back(g.info);
  }
  out.resize(FontTexelOffset(static_cast<int32_t>(font.glyphs.size())), 0);
  out.insert(out.end(), font.texels.begin(), font.texels.end());
  return out;
}

uint32_t FontPaletteEntry(uint32_t i) {
  // Two bits times 85 spread 0-3 over 0-255: entry 6 has red 2 x 85 and green 1 x 85, giving
  // 0x00AA5500.
  const uint32_t a = ((i >> 6) & 3) * 85, r = (i & 3) * 85, g = ((i >> 2) & 3) * 85, b = ((i >> 4) & 3) * 85;
  return a << 24 | r << 16 | g << 8 | b;
}

void FontRowLines(const FontHeader& h, int32_t row, int64_t* top, int64_t* bottom) {
  // 64-bit: the header's heights are outside data.
  const int64_t r = row, split = h.splitRow, height = h.rowHeight, second = h.secondRowHeight;
  if (r < split) {
    *top = r * height;
    *bottom = *top + height;
  } else {
    *top = split * (height - second) + r * second;
    *bottom = *top + second;
  }
}
