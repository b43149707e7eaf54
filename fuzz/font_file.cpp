// Reads arbitrary bytes as a ".fnt" font file; when they parse, measures and
// breaks texts made of the same bytes (narrow, and wide with brace tokens)
// in that font, in the normal and the Japanese font mode.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/text/crc_string.h"
#include "render/font.h"
#include "render/font_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FontFileData parsed;
  std::string why;
  if (!ParseFontFile(data, size, &parsed, &why)) return 0;
  // A font that does not load ("none"), given the parsed tables.
  CFont font(CrcStringConst("none"));
  font.header = parsed.header;
  font.glyphs = parsed.glyphs;
  const int32_t mode = size > 0 && (data[size - 1] & 1) ? 1 : 0;
  CFontManager::Init(mode, nullptr, false, size > 1 && (data[size - 2] & 1) ? 1.5f : 1.0f);
  const FontGlyph button{u'A', nullptr};
  CFontManager::SetButtonGlyphs(&button, 1);
  // Texts from the last bytes: narrow as they are, wide in pairs with some
  // brace tokens and line feeds mixed in.
  const size_t take = size < 512 ? size : 512;
  const uint8_t* tail = data + size - take;
  std::string narrow(reinterpret_cast<const char*>(tail), take);
  std::u16string wide;
  for (size_t i = 0; i + 1 < take; i += 2) {
    const char16_t c = static_cast<char16_t>(tail[i] | tail[i + 1] << 8);
    wide.push_back(c);
    if ((c & 0x1F) == 3) wide += u"{A}";
    if ((c & 0x1F) == 5) wide += u"{";
    if ((c & 0x1F) == 7) wide.push_back(u'\n');
  }
  int64_t total = CFont::GetTextWidthA(narrow.c_str(), &font, true, -1);
  total += CFont::GetTextWidth(wide.c_str(), &font, true, -1);
  const int32_t length = static_cast<int32_t>(wide.size());
  for (uint32_t flags : {0u, text_flag::kSingleLine, text_flag::kWordWrap, text_flag::kUnscaled}) {
    int32_t width = 40, height = 0;
    CFont::MeasureText(&font, wide.c_str(), &width, &height, flags, length);
    total += width + height;
  }
  for (int32_t at = 0; at < length;) {
    int32_t count = 0, width = 0, skipped = 0;
    CFont::FindLineBreak(&font, wide.c_str() + at, &count, &width, 24, true, length - at, &skipped);
    if (count + skipped <= 0) return 1;  // would never end
    at += count + skipped;
    total += width;
  }
  CFontManager::Shutdown();
  return total < 0 ? 1 : 0;
}
