/*
 * Checks the bitmap font code from file bytes to device draw calls: parsing, look-up by name hash,
 * measuring, line breaking and drawing. Fonts are built in memory with chosen advances, so every
 * expected width can be worked out by hand, then served from a test package and loaded through
 * CFontManager. The manager's font mode, text scale and button table are shared by all fonts, so a
 * test that changes them for one check must set them back before the next. Drawing tests clear the
 * device's recorded calls first, then judge the result by the number of draws and their index
 * counts.
 */
#include "render/font.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/text/crc_string.h"
#include "render/font_file.h"
#include "render/font_test_support.h"
#include "render/render_surface.h"

namespace {

// Copies by iterator rather than as a C string, because font files hold zero bytes that would end
// one early.
std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// Overwrites four bytes in the machine's byte order; memcpy allows any offset. The caller must
// keep at + 4 within the vector, as nothing is checked here.
void PutI32(std::vector<uint8_t>* bytes, size_t at, int32_t v) { std::memcpy(bytes->data() + at, &v, 4); }

// ---- The file ---------------------------------------------------------------------------------------

TEST(FontFile, NamesAndPaletteAndTexelOffset) {
  EXPECT_EQ(CrcString(0, "CONSOLE.fnt"), 0x1B69402Fu);
  // Hashing can go on from an earlier result, so the hash of a file name can be made from a font's
  // hash alone, without its text. FindOrLoad is given only such a hash.
  EXPECT_EQ(CrcString(CrcString(0, "CONSOLE"), ".fnt"), 0x1B69402Fu);
  // Each two-bit field of the index is multiplied by 0x55 to give one byte. 0x1B is 00 01 10 11 in
  // binary: the lowest field, 3, gives 0xFF in bits 16 to 23, then 2 gives 0xAA, 1 gives 0x55, and
  // the top field, 0, gives the alpha byte.
  EXPECT_EQ(FontPaletteEntry(0x1B), 0x00FFAA55u);
  EXPECT_EQ(FontPaletteEntry(0xFF), 0xFFFFFFFFu);
  EXPECT_EQ(FontPaletteEntry(0x40), 0x55000000u);
  // Texels follow a 28-byte header and 5 bytes a glyph, rounded up to a multiple of four: three
  // glyphs end at 28 + 15 = 43, so the texels start at 44, while four end at 48 exactly.
  EXPECT_EQ(FontTexelOffset(3), 44u);
  EXPECT_EQ(FontTexelOffset(0), 28u);
  EXPECT_EQ(FontTexelOffset(4), 48u);
}

TEST(FontFile, ReadsWhatItWrites) {
  const std::vector<uint8_t> bytes = Bytes(TestFontFile(u"ABC", 9, 14));
  ASSERT_EQ(bytes.size(), 44u + 64u * 64u);
  FontFileData font;
  std::string why;
  ASSERT_TRUE(ParseFontFile(bytes.data(), bytes.size(), &font, &why)) << why;
  EXPECT_EQ(font.header.glyphCount, 3);
  EXPECT_EQ(font.header.lineHeight, 14);
  ASSERT_EQ(font.glyphs.size(), 3u);
  EXPECT_EQ(font.glyphs[2].code, u'C');
  // The third glyph has index 2, which the test font places at 2 x 8 = 16 pixels from the left and
  // in channel 2 % 4 = 2.
  EXPECT_EQ(font.glyphs[2].Left(), 16);
  EXPECT_EQ(font.glyphs[2].Channel(), 2);
  EXPECT_EQ(font.glyphs[2].Advance(), 9);
  EXPECT_EQ(font.texels.size(), 64u * 64u);
}

// Every bad header is refused before anything is allocated.
TEST(FontFile, BadHeadersAreRefused) {
  const std::vector<uint8_t> good = Bytes(TestFontFile(u"ABC"));
  struct Case {
    const char* what;
    size_t at;  // header field offset, or SIZE_MAX to cut the file
    int32_t value;
  };
  // The good file is 44 + 4096 = 4140 bytes long, which sets the size cases: 900 glyphs would need
  // 28 + 4500 bytes, and a height of 128 would need 8192 texels. A cut to 27 bytes is one short of
  // the header. The header's fields are four bytes each, so width lies at 20 and height at 24.
  const Case cases[] = {
      {"negative glyph count", 0, -1},
      {"huge glyph count", 0, 0x7FFFFFFF},
      {"glyphs past the end", 0, 900},
      {"width not a power of two", 20, 48},
      {"width zero", 20, 0},
      {"width negative", 20, -64},
      {"width above 1024", 20, 2048},
      {"height not a power of two", 24, 3},
      {"height past the texels", 24, 128},
      {"negative line height", 4, -2147483647 - 1},
      {"huge row height", 8, 4096},
      {"negative second row height", 16, -1},
      {"short header", SIZE_MAX, 27},
      {"short texels", SIZE_MAX, static_cast<int32_t>(good.size() - 1)},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = good;
    // For the cut files the value is the new length in bytes, not a header field.
    if (c.at == SIZE_MAX) {
      bytes.resize(static_cast<size_t>(c.value));
    } else {
      PutI32(&bytes, c.at, c.value);
    }
    // Made anew for each case, so that neither glyphs nor a reason left by an earlier case can
    // decide the checks below.
    FontFileData font;
    std::string why;
    EXPECT_FALSE(ParseFontFile(bytes.data(), bytes.size(), &font, &why)) << c.what;
    EXPECT_FALSE(why.empty()) << c.what;
    // A refused file must leave the output empty, not half filled.
    EXPECT_TRUE(font.glyphs.empty() && font.texels.empty()) << c.what;
  }
}

// ---- Loading and the manager ------------------------------------------------------------------------

TEST(FontManager, LoadsFromThePackageAndFindsByHash) {
  FontFixture fixture({{"CONSOLE.fnt", TestFontFile(u"AB", 7, 12)}, {"none.fnt", TestFontFile(u"A")}});
  const CFont* font = CFontManager::FindOrLoad(CrcString(0, "CONSOLE"));
  ASSERT_NE(font, nullptr);
  EXPECT_TRUE(font->loaded);
  EXPECT_NE(font->material, nullptr);
  ASSERT_NE(font->texture, nullptr);
  // The texture is registered under the font's own name with "_tex" added, so it has a hash of its
  // own beside the font's.
  EXPECT_EQ(font->texture->NameHash(), CrcString(0, "CONSOLE_tex"));
  EXPECT_EQ(CFontManager::Find("CONSOLE"), font);
  // A second request returns the font already loaded; the count below stays at 1.
  EXPECT_EQ(CFontManager::FindOrLoad(CrcString(0, "CONSOLE")), font);
  EXPECT_EQ(CFontManager::FontCount(), 1u);
  // "none" never loads, whatever files exist; a missing font stays absent.
  EXPECT_EQ(CFontManager::FindOrLoad(CrcString(0, "none")), nullptr);
  EXPECT_EQ(CFontManager::FindOrLoad(CrcString(0, "Missing")), nullptr);
  EXPECT_EQ(CFontManager::Find("Missing"), nullptr);
  EXPECT_EQ(CFontManager::FontCount(), 1u);
  // The shared palette is bound for the run; the line and button materials exist.
  EXPECT_TRUE(CFontManager::Palette());
  EXPECT_NE(CFontManager::LineMaterial(), nullptr);
  EXPECT_NE(CFontManager::ButtonMaterial(), nullptr);
  // The fixture's destructor calls Shutdown again, so it has to work on a manager that is already
  // empty.
  CFontManager::Shutdown();
  EXPECT_EQ(CFontManager::FontCount(), 0u);
  EXPECT_FALSE(CFontManager::Palette());
  EXPECT_EQ(CFontManager::LineMaterial(), nullptr);
}

TEST(FontManager, WideFlagReadsOnlyTheWideFile) {
  FontFixture fixture({{"Body.fnt", TestFontFile(u"A")}, {"TitleW.fnt", TestFontFile(u"A")}}, 0, true);
  EXPECT_EQ(CFontManager::FindOrLoad(CrcString(0, "Body")), nullptr);  // no fall-back to ".fnt"
  // The file is found as "TitleW.fnt", but callers still ask for it by the plain name "Title".
  EXPECT_NE(CFontManager::FindOrLoad(CrcString(0, "Title")), nullptr);
}

TEST(FontManager, SingleFontModesFindTheOneFontForAnyHash) {
  // Each mode gets its own fixture, whose destructor empties the manager, so the first Find of the
  // second round again meets no font.
  for (int32_t mode : {1, 2}) {
    FontFixture fixture({{"Japanese.fnt", TestFontFile(u"A")}}, mode);
    EXPECT_EQ(CFontManager::Find("CONSOLE"), nullptr);  // nothing loaded yet
    const CFont* font = CFontManager::FindOrLoad(CrcString(0, "Japanese"));
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(CFontManager::Find("CONSOLE"), font);
    EXPECT_EQ(CFontManager::Find(0x12345678u), font);
    EXPECT_EQ(CFontManager::FindOrLoad(CrcString(0, "CONSOLE")), nullptr);  // still by hash
  }
}

TEST(FontManager, BadFileStaysAbsentAndItsCallersDrawNothing) {
  std::string bad = TestFontFile(u"A");
  // Byte 20 is the low byte of the little-endian width. The width was 64, with its other bytes
  // zero, so this makes it 3, which is not a power of two.
  bad[20] = 3;  // width 3
  FontFixture fixture({{"Broken.fnt", bad}});
  EXPECT_EQ(CFontManager::FindOrLoad(CrcString(0, "Broken")), nullptr);
  fixture.StartRecording();
  const uint32_t white = 0xFFFFFFFFu;
  // The font did not load, so DrawText is called without one and has to return before it issues a
  // draw.
  CFont::DrawText(CFontManager::Find("Broken"), u"A", 0, 0, &white, 0, &white, -1);
  EXPECT_TRUE(fixture.Draws().empty());
}

TEST(FontManager, GlyphLookUp) {
  FontFixture fixture({{"F.fnt", TestFontFile(u"BDF", 6)}, {"Empty.fnt", TestFontFile(u"")}});
  const CFont* font = CFontManager::FindOrLoad(CrcString(0, "F"));
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->FindGlyph(u'D')->code, u'D');
  EXPECT_EQ(font->FindGlyph(u'F')->code, u'F');
  EXPECT_EQ(font->FindGlyph(u'C')->code, u'B');  // missing: the first record
  EXPECT_EQ(font->GetGlyphWidth(u'\n', false), 0);
  // 'Z' is not in the font either, so it takes the width of the first record. A line feed is
  // handled before that fall-back and measures 0.
  EXPECT_EQ(font->GetGlyphWidth(u'Z', false), 6);
  CFontManager::SetTextScale(1.5f);
  // 6 x 1.5 = 9, and the line height below is 16 x 1.5 = 24.
  EXPECT_EQ(font->GetGlyphWidth(u'B', true), 9);
  EXPECT_EQ(font->GetLineHeight(true), 24);
  // The scale belongs to the manager and not to this font, so it is put back before the next font
  // is measured.
  CFontManager::SetTextScale(1.0f);
  // A glyph count of 0 loads; every character measures 0 wide.
  const CFont* empty = CFontManager::FindOrLoad(CrcString(0, "Empty"));
  ASSERT_NE(empty, nullptr);
  // With no records there is no first one to fall back on, so the look-up gives null and callers
  // must allow for it.
  EXPECT_EQ(empty->FindGlyph(u'A'), nullptr);
  EXPECT_EQ(CFont::GetTextWidth(u"ABC", empty, true, -1), 0);
}

// ---- Measuring and breaking --------------------------------------------------------------------------

class FontTextTest : public ::testing::Test {
 protected:
  // The characters are appended in code order, as the test font expects. Each is 8 pixels wide and
  // 16 high, so a width in the tests below is the character count times 8.
  FontTextTest()
      : fixture_({{"T.fnt", TestFontFile(TestFontCharacters() + u"\u00E9\u3001\u3042\u3044", 8, 16)}}) {
    font_ = CFontManager::FindOrLoad(CrcString(0, "T"));
  }
  // An entry without a texture set is enough for these tests: GetTextWidth then counts 16 for the
  // token, and DrawText issues its quad.
  void WithButtonA() {
    const FontGlyph a{u'A', nullptr};
    CFontManager::SetButtonGlyphs(&a, 1);
  }
  FontFixture fixture_;
  // Belongs to the manager and is not deleted here. It is set in the constructor's body, because
  // the package and manager in fixture_ must exist first.
  const CFont* font_ = nullptr;
};

TEST_F(FontTextTest, BraceTokenWidths) {
  ASSERT_NE(font_, nullptr);
  struct Case {
    const char16_t* text;
    // The number of characters to read, or -1 for the text up to its terminator.
    int32_t length;
    bool entry;
    int32_t width;
  };
  const Case cases[] = {
      {u"A{A}B", -1, true, 8 + 16 + 8},
      {u"A{A}B", -1, false, 8 + 8},  // unknown token: nothing
      {u"A{A}B", 3, true, 3 * 8},    // a token cut by the length: its characters
      {u"{A", -1, true, 16},
      {u"", -1, true, 0},
      {u"AB\nC", -1, true, 24},  // a line feed adds nothing
  };
  for (const Case& c : cases) {
    // The table outlives a case, so it is emptied first; otherwise an entry set for one case would
    // still be there in those that expect none.
    CFontManager::SetButtonGlyphs(nullptr, 0);
    if (c.entry) WithButtonA();
    EXPECT_EQ(CFont::GetTextWidth(c.text, font_, true, c.length), c.width)
        << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)) << " " << c.length;
  }
  // Measuring and breaking count 16 for a token without consulting the table.
  CFontManager::SetButtonGlyphs(nullptr, 0);
  int32_t width = 0, height = 0;
  CFont::MeasureText(font_, u"A{A}B", &width, &height, 0, -1);
  EXPECT_EQ(width, 32);
  int32_t count = 0, skipped = 0;
  CFont::FindLineBreak(font_, u"A{A}B", &count, &width, 1000, true, -1, &skipped);
  // The count takes in all three characters of the token, so a caller can step through the text by
  // it.
  EXPECT_EQ(count, 5);
  EXPECT_EQ(width, 32);
}

TEST_F(FontTextTest, LineBreaks) {
  struct Case {
    const char16_t* text;
    int32_t maxWidth;
    // Blanks skipped at the start are not part of count, so the next line begins at skipped +
    // count. In "abcdefgh ij" the first call returns 8, and the second, on " ij", returns 2 with 1
    // skipped, which together reach the end.
    int32_t count, width, skipped;
  };
  // The limit is inclusive: "ab cd" is 5 x 8 = 40 pixels wide and still fits in 40. The blank
  // after it is left for the next call to skip.
  const Case cases[] = {
      // A first word wider than the maximum is never split.
      {u"abcdefgh ij", 40, 8, 64, 0},
      // The next call skips the blank and returns the two-letter word.
      {u" ij", 40, 2, 16, 1},
      {u"ab cd ef", 40, 5, 40, 0},
      {u"ab\ncd", 1000, 3, 16, 0},  // the line feed belongs to the line
      {u"  \t", 100, 0, 0, 3},
      {u"ab cd", 1000, 5, 40, 0},
  };
  for (const Case& c : cases) {
    // Starting at -1 shows that every output is written, even where the right answer is 0.
    int32_t count = -1, width = -1, skipped = -1;
    CFont::FindLineBreak(font_, c.text, &count, &width, c.maxWidth, true, -1, &skipped);
    const std::string name(c.text, c.text + std::char_traits<char16_t>::length(c.text));
    EXPECT_EQ(count, c.count) << name;
    EXPECT_EQ(width, c.width) << name;
    EXPECT_EQ(skipped, c.skipped) << name;
  }
}

TEST_F(FontTextTest, JapaneseBreakRulesOnlyInFontModeOne) {
  // U+3042 may start a line; U+3001 may not.
  const char16_t text[] = u"\u3042\u3042\u3001\u3042";
  int32_t count = 0, width = 0, skipped = 0;
  CFont::FindLineBreak(font_, text, &count, &width, 12, true, -1, &skipped);
  EXPECT_EQ(count, 4);  // mode 0: no break without a blank
  // Switches the running manager to mode 1. The font_ pointer is used again straight after, so
  // Init must leave loaded fonts in place.
  CFontManager::Init(1, nullptr, false, 1.0f);
  // The font is still found by hash through FindOrLoad.
  CFont::FindLineBreak(font_, text, &count, &width, 12, true, -1, &skipped);
  // Each character is 8 wide and the limit is 12, so one fits and a second, at 16, does not. In
  // this mode a line may end there without a blank.
  EXPECT_EQ(count, 1);
  CFont::FindLineBreak(font_, text + 1, &count, &width, 12, true, -1, &skipped);
  // One character would fit here too, but U+3001 would then start the next line. It is kept on
  // this one, although the line becomes 16 wide against a limit of 12.
  EXPECT_EQ(count, 2);  // never before U+3001
  // The mode is the manager's, not the font's, so it goes back to 0.
  CFontManager::Init(0, nullptr, false, 1.0f);
}

TEST_F(FontTextTest, MeasureText) {
  struct Case {
    const char16_t* text;
    uint32_t flags;
    int32_t maxWidth;
    int32_t width, height;
  };
  // "ab\ncde" is as wide as its longest line, 3 x 8 = 24, and two lines high. As a single line the
  // feed adds nothing, which leaves five characters, 40 by 16. Wrapped at 40 it is "ab cd" and
  // "ef", so 40 by 32.
  const Case cases[] = {
      {u"ab\ncde", 0, 0, 24, 32},
      {u"ab\n", 0, 0, 16, 32},  // a closing line feed counts one more line
      {u"", 0, 0, 0, 16},
      {u"", text_flag::kSingleLine, 0, 0, 0},
      {u"ab\ncde", text_flag::kSingleLine, 0, 40, 16},
      {u"ab cd ef", text_flag::kWordWrap, 40, 40, 32},
      {u"ab cd ef", text_flag::kWordWrap | text_flag::kSingleLine, 40, 40, 32},  // 0x400 wins
  };
  for (const Case& c : cases) {
    // Width goes both ways: with word wrap it holds the greatest line width on entry, and on
    // return the width of the widest line.
    int32_t width = c.maxWidth, height = -1;
    CFont::MeasureText(font_, c.text, &width, &height, c.flags, -1);
    const std::string name(c.text, c.text + std::char_traits<char16_t>::length(c.text));
    EXPECT_EQ(width, c.width) << name << " " << c.flags;
    EXPECT_EQ(height, c.height) << name << " " << c.flags;
  }
  // Metrics are scaled one by one and truncated, unless 0x10.
  CFontManager::SetTextScale(1.3f);
  int32_t width = 0, height = 0;
  CFont::MeasureText(font_, u"abc", &width, &height, 0, -1);
  // Truncating only the sum would give 31, from 31.2. Drawing and breaking rely on the same
  // rounding for each glyph, or measured and drawn widths would drift apart.
  EXPECT_EQ(width, 30);  // 3 x (int)(8 x 1.3)
  EXPECT_EQ(height, 20);
  CFont::MeasureText(font_, u"abc", &width, &height, text_flag::kUnscaled, -1);
  EXPECT_EQ(width, 24);
  CFontManager::SetTextScale(1.0f);
}

// A font whose glyphs differ in advance (3 to 9), row and channel.
std::string VariedFontFile(const std::u16string& characters) {
  FontFileData font;
  font.header = FontHeader{static_cast<int32_t>(characters.size()), 16, 8, 3, 6, 64, 64};
  for (size_t i = 0; i < characters.size(); ++i) {
    // The low six bits hold the row and the bits above them the left edge. The edge is at most 55,
    // so even the widest advance, 9, ends at 64, the edge of the page.
    const uint16_t placement = static_cast<uint16_t>((i % 6) | ((i * 5) % 56) << 6);
    // The low two bits hold the channel and the rest the advance, 3 + i % 7. Glyph 8, for example,
    // has channel 0 and advance 4, which gives 16.
    const uint8_t info = static_cast<uint8_t>((i % 4) | static_cast<uint32_t>(3 + i % 7) << 2);
    font.glyphs.push_back(FontGlyphRecord{static_cast<uint16_t>(characters[i]), placement, info});
  }
  font.texels.assign(64 * 64, 0xFF);
  const std::vector<uint8_t> bytes = WriteFontFile(font);
  return std::string(bytes.begin(), bytes.end());
}

// The plain reference the measuring functions are compared with. It knows nothing of brace tokens,
// so the texts given to it must not hold any.
int32_t SumOfGlyphWidths(const CFont* font, const std::u16string& text, bool scaled) {
  int32_t width = 0;
  for (char16_t c : text) width += font->GetGlyphWidth(c, scaled);
  return width;
}

TEST(FontMeasuring, TextsOfAnyLengthMeasureGlyphByGlyph) {
  FontFixture fixture({{"V.fnt", VariedFontFile(TestFontCharacters() + u"\u00E9\u3042\u3044")}});
  const CFont* font = CFontManager::FindOrLoad(CrcString(0, "V"));
  ASSERT_NE(font, nullptr);
  std::u16string many;
  // Steps of 7 modulo 112 give only sixteen codes, 0x1E, 0x25 and so on up to 0x87. None is a line
  // feed, a blank or a brace, so the plain sum holds. 0x1E, 0x80 and 0x87 are not in the font and
  // take the first record's width.
  for (int i = 0; i < 300; ++i) many.push_back(static_cast<char16_t>(0x1E + (i * 7) % 0x70));
  const std::u16string texts[] = {
      u"ab",
      u"Paused: reconnect",
      u"\u3042\u3044 and \u00E9, missing \u4E00\u00FF\u0001",
      many,
  };
  // Fractional scales make truncation visible: at 0.6 an advance of 3 becomes 1 and one of 9
  // becomes 5, so rounding a total instead of each glyph would show.
  for (float scale : {1.0f, 1.37f, 0.6f}) {
    CFontManager::SetTextScale(scale);
    for (const std::u16string& text : texts) {
      for (bool scaled : {true, false}) {
        const int32_t expected = SumOfGlyphWidths(font, text, scaled);
        EXPECT_EQ(CFont::GetTextWidth(text.c_str(), font, scaled, -1), expected) << scale << " " << scaled;
        int32_t width = 0, height = 0;
        CFont::MeasureText(font, text.c_str(), &width, &height, scaled ? 0u : text_flag::kUnscaled, -1);
        EXPECT_EQ(width, expected) << scale << " " << scaled;
        int32_t count = 0, skipped = 0;
        // The limit is far above the longest text, 300 characters of at most 12 pixels, so the
        // whole text comes back as one line.
        CFont::FindLineBreak(font, text.c_str(), &count, &width, 1 << 20, scaled, -1, &skipped);
        EXPECT_EQ(width, expected) << scale << " " << scaled;
      }
    }
  }
  CFontManager::SetTextScale(1.0f);
}

TEST(FontMeasuring, AFontReloadedOrEditedInPlaceIsMeasuredAfresh) {
  const std::u16string characters = TestFontCharacters();
  FontFixture fixture(
      {{"Eight.fnt", TestFontFile(characters, 8)}, {"Five.fnt", TestFontFile(characters, 5)}});
  // Built directly and not through the manager, so the test can unload it and change its records.
  CFont font(CrcString(0, "Eight"));
  ASSERT_TRUE(font.loaded);
  const char16_t* text = u"abcdefghij";
  EXPECT_EQ(CFont::GetTextWidth(text, &font, true, -1), 80);
  // The same object, other records.
  font.Unload();
  ASSERT_TRUE(font.Load(CrcString(0, "Five")));
  // The object's address is the same as before, so a width remembered by address alone would still
  // give 80.
  EXPECT_EQ(CFont::GetTextWidth(text, &font, true, -1), 50);
  // A record changed in place.
  font.glyphs[static_cast<size_t>(font.FindGlyph(u'a') - font.glyphs.data())].info = 12 << 2;
  // Nine characters of 5 and the changed 'a' of 12 make 57.
  EXPECT_EQ(CFont::GetTextWidth(text, &font, true, -1), 57);
  // Records the text skips over no longer there: every character is the first record.
  font.glyphs.resize(1);
  EXPECT_EQ(CFont::GetTextWidth(text, &font, true, -1), 10 * font.glyphs[0].Advance());
  font.glyphs.clear();
  EXPECT_EQ(CFont::GetTextWidth(text, &font, true, -1), 0);
}

TEST_F(FontTextTest, NarrowBytesAreLatin1Characters) {
  // The byte stands for the character of the same code, U+00E9. It must be widened as unsigned:
  // where char is signed, sign extension would turn it into U+FFE9.
  EXPECT_EQ(CFont::GetTextWidthA("\xE9", font_, true, -1), 8);
  EXPECT_EQ(font_->FindGlyph(static_cast<char16_t>(0xE9))->code, 0xE9);
  EXPECT_EQ(CFont::GetTextWidthA("abcdef", font_, true, 2), 16);
}

TEST(FontCoordinates, FixedEncodings) {
  // Both results are one less than 2048 times the coordinate: 0.03125 x 2048 = 64 gives 63, and
  // 1.03125 gives 2112 - 1. Values past 1 are not clamped here, unlike glyph coordinates.
  EXPECT_EQ(ButtonTexCoord(0.03125f), 63);
  EXPECT_EQ(ButtonTexCoord(1.03125f), 2111);
  // Glyph coordinates spread 0 to 1 over the whole signed 16-bit range.
  EXPECT_EQ(GlyphTexCoord(0.0f), -32768);
  EXPECT_EQ(GlyphTexCoord(1.0f), 32767);
  // Past the texture's edge the coordinate clamps instead of wrapping.
  EXPECT_EQ(GlyphTexCoord(256.5f / 256.0f), 32767);
  EXPECT_EQ(GlyphTexCoord(-0.1f), -32768);
}

// ---- Drawing ----------------------------------------------------------------------------------------

TEST_F(FontTextTest, PassesFollowTheStyleFlags) {
  const uint32_t white = 0xFFFFFFFFu, black = 0xFF000000u;
  struct Case {
    uint32_t flags;
    size_t draws;               // text passes, then the underline
    uint32_t underlineIndices;  // 0: no underline
  };
  // An outline adds four passes to the text's own, a shadow adds one. The underline is a single
  // last draw with one quad of 6 indices for each pass, so 5 x 6 = 30 with an outline and 2 x 6 =
  // 12 with a shadow.
  const Case cases[] = {
      {0, 1, 0},
      {text_flag::kShadow, 2, 0},
      {text_flag::kOutline, 5, 0},
      {text_flag::kShadow | text_flag::kOutline, 2, 0},  // only the shadow
      {text_flag::kUnderline, 2, 6},
      {text_flag::kUnderline | text_flag::kShadow | text_flag::kOutline, 3, 12},  // 2 quads
      {text_flag::kUnderline | text_flag::kOutline, 6, 30},
  };
  for (const Case& c : cases) {
    fixture_.StartRecording();
    CFont::DrawText(font_, u"ab", 10, 20, &white, c.flags, &black, -1);
    const std::vector<platform::DeviceCall> draws = fixture_.Draws();
    ASSERT_EQ(draws.size(), c.draws) << c.flags;
    // Leaves out the last draw when there is an underline, since its index count differs from that
    // of the text passes.
    for (size_t i = 0; i + (c.underlineIndices ? 1 : 0) < draws.size(); ++i) {
      EXPECT_EQ(draws[i].args[1], 12u) << c.flags;  // 2 characters x 6 indices
    }
    if (c.underlineIndices) {
      EXPECT_EQ(draws.back().args[1], c.underlineIndices) << c.flags;
    }
  }
}

TEST_F(FontTextTest, TextColourGoesToPixelConstantFive) {
  // The colour is packed as alpha, red, green, blue from the top byte down, while the constant
  // takes red, green, blue, alpha. Alpha 0x80 therefore arrives last, as 128 / 255.
  const uint32_t colour = 0x80FF4000u, effect = 0xFF000000u;
  fixture_.StartRecording();
  CFont::DrawText(font_, u"a", 0, 0, &colour, 0, &effect, -1);
  // Only the last write to register 5 is kept, since that is the value in force at the end of the
  // call.
  std::vector<float> last;
  for (const platform::DeviceCall& call : fixture_.Device().Calls())
    if (call.op == platform::DeviceOp::kSetPixelConstant && call.args[0] == 5)
      last = {call.Float(1), call.Float(2), call.Float(3), call.Float(4)};
  ASSERT_EQ(last.size(), 4u);
  EXPECT_FLOAT_EQ(last[0], 1.0f);
  EXPECT_FLOAT_EQ(last[1], 64.0f / 255.0f);
  EXPECT_FLOAT_EQ(last[2], 0.0f);
  EXPECT_FLOAT_EQ(last[3], 128.0f / 255.0f);
}

TEST_F(FontTextTest, ButtonGlyphIsDrawnBeforeTheText) {
  WithButtonA();
  const uint32_t white = 0xFFFFFFFFu;
  fixture_.StartRecording();
  CFont::DrawText(font_, u"A{A}B", 0, 0, &white, 0, &white, -1);
  const std::vector<platform::DeviceCall> draws = fixture_.Draws();
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(draws[0].args[1], 6u);       // the button quad
  EXPECT_EQ(draws[1].args[1], 5u * 6u);  // five character slots, the token's three empty
  // Without an entry the token draws no button, and the text pass is the only draw left.
  CFontManager::SetButtonGlyphs(nullptr, 0);
  fixture_.StartRecording();
  CFont::DrawText(font_, u"A{A}B", 0, 0, &white, 0, &white, -1);
  EXPECT_EQ(fixture_.Draws().size(), 1u);
}

TEST_F(FontTextTest, LongTextsGoOutInSeveralPrimitives) {
  // Two full primitives and ten characters over, so the third draw has 10 x 6 = 60 indices.
  const std::u16string text(kTextCharactersPerPrimitive * 2 + 10, u'x');
  const uint32_t white = 0xFFFFFFFFu;
  fixture_.StartRecording();
  CFont::DrawText(font_, text.c_str(), 0, 0, &white, 0, &white, -1);
  const std::vector<platform::DeviceCall> draws = fixture_.Draws();
  ASSERT_EQ(draws.size(), 3u);
  EXPECT_EQ(draws[0].args[1], static_cast<uint32_t>(kTextCharactersPerPrimitive) * 6u);
  EXPECT_EQ(draws[2].args[1], 60u);
}

TEST_F(FontTextTest, WrappedTextDrawsOneLineAPieceAndNothingForAClosingFeed) {
  const uint32_t white = 0xFFFFFFFFu;
  struct Case {
    const char16_t* text;
    uint32_t flags;
    size_t draws;
  };
  // The closing feed of "ab\ncd\n" starts a line with nothing in it, which issues no draw,
  // although MeasureText counts such a line in the height. "ab cd ef" wraps at 40 into "ab cd" and
  // "ef".
  const Case cases[] = {
      {u"ab\ncd\n", 0, 2},
      {u"ab cd ef", text_flag::kWordWrap, 2},
      {u"ab\ncd", text_flag::kSingleLine, 1},
      {u"", 0, 0},
  };
  for (const Case& c : cases) {
    fixture_.StartRecording();
    CFont::DrawTextWrapped(font_, c.text, 0, 0, 40, 100, &white, c.flags, &white, -1);
    EXPECT_EQ(fixture_.Draws().size(), c.draws) << c.flags;
  }
}

}  // namespace
