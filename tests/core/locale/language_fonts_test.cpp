/*
 * Checks how the current language picks the text script, the fonts and the button glyph table. The
 * script depends on both the language and the presence of its .ui file in the package; without
 * that file the Latin setup serves. Font setup acts through globally installed hooks, so the
 * fixture records those calls and compares them in order.
 */
#include "core/locale/language_fonts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/locale/language.h"
#include "core/locale/locale_test_support.h"
#include "core/text/crc_string.h"

namespace {

class RecordingFontHooks : public LanguageFontHooks {
 public:
  float ViewAspectRatio() override { return aspect; }
  // std::to_string prints the scale with six decimals and the flags as 0 or 1, which gives strings
  // such as "material 1 1.000000 0 0".
  void CreateFontLineMaterial(int32_t script, float scale, bool display, bool latinCallback) override {
    calls.push_back("material " + std::to_string(script) + " " + std::to_string(scale) + " " +
                    std::to_string(display) + " " + std::to_string(latinCallback));
  }
  int32_t FontListCount() override { return 2; }
  const char* FontListName(int32_t index) override { return index == 0 ? "Body" : "Title"; }
  void LoadFont(const char* name) override { calls.push_back(std::string("font ") + name); }
  void* FindTextureSet(uint32_t textureHash) override {
    hashes.push_back(textureHash);
    // Any non-null pointer would do as a texture set; the address of the vector object stays the
    // same while its contents grow, so it can be compared later.
    return &hashes;
  }
  void SetButtonGlyphs(const ButtonGlyph* glyphs, int32_t count) override { table.assign(glyphs, glyphs + count); }

  float aspect = 16.0f / 9.0f;
  std::vector<std::string> calls;
  std::vector<uint32_t> hashes;
  std::vector<ButtonGlyph> table;
};

class LanguageFontsTest : public ::testing::Test {
 protected:
  void SetUp() override { SetLanguageFontHooks(&hooks_); }
  void TearDown() override {
    // The hooks object dies with the fixture, so the global pointer must be dropped here. The
    // language is global too and is set back for later tests.
    SetLanguageFontHooks(nullptr);
    SetLanguage(kLanguageEnglish);
  }
  RecordingFontHooks hooks_;
};

TEST_F(LanguageFontsTest, ScriptNeedsTheLanguageFile) {
  TestPackage package({{"Japanese.ui", "x"}});
  SetLanguage(kLanguageJapanese);
  EXPECT_EQ(ChooseTextScript(), kTextScriptJapanese);
  SetLanguage(kLanguageKorean);
  EXPECT_EQ(ChooseTextScript(), kTextScriptLatin);  // no Korean.ui
  SetLanguage(kLanguageEnglish);
  EXPECT_EQ(ChooseTextScript(), kTextScriptLatin);

  SetLanguage(kLanguageJapanese);
  SetUpLanguageFonts();
  // The Japanese script loads its one font by name and does not touch the font list that the Latin
  // script walks.
  EXPECT_EQ(hooks_.calls, (std::vector<std::string>{"material 1 1.000000 0 0", "font Japanese"}));
}

TEST_F(LanguageFontsTest, LatinLoadsThePackageFontsAndTheWideFlag) {
  SetLanguage(kLanguageJapanese);  // without Japanese.ui the Latin fonts serve
  SetUpLanguageFonts();
  // The third value follows the aspect ratio: 1 at 16:9, and 0 after the switch to 4:3 below. The
  // last one is 1 for Latin and 0 for Japanese.
  EXPECT_EQ(hooks_.calls, (std::vector<std::string>{"material 0 1.000000 1 1", "font Body", "font Title"}));
  hooks_.calls.clear();
  hooks_.aspect = 4.0f / 3.0f;
  SetUpLanguageFonts();
  EXPECT_EQ(hooks_.calls.front(), "material 0 1.000000 0 1");
  ASSERT_EQ(hooks_.table.size(), 16u);
  EXPECT_EQ(hooks_.table[0].glyph, u'A');
  EXPECT_EQ(hooks_.table[0].textureSet, &hooks_.hashes);
  EXPECT_EQ(hooks_.table[15].textureHash, CrcString(0, "CTR_UP"));
}

TEST(ButtonGlyphTable, SuffixesOfFrenchAndItalian) {
  // The position in this string is the table row: L is row 4, R row 5, < row 8, > row 9 and the
  // final 8 row 15.
  const char16_t glyphs[] = u"ABXYLR01<>()4628";
  for (int32_t language : {kLanguageEnglish, kLanguageFrench, kLanguageItalian}) {
    ButtonGlyph table[kButtonGlyphCount];
    BuildButtonGlyphTable(language, table);
    const std::string suffix = language == kLanguageFrench ? "_F" : (language == kLanguageItalian ? "_I" : "");
    for (int i = 0; i < kButtonGlyphCount; ++i) EXPECT_EQ(table[i].glyph, glyphs[i]);
    // The suffix goes on the trigger and stick names, for example CTR_LTRG_F in French and
    // CTR_LTRG_I in Italian. The other rows checked below keep one name in all three languages.
    EXPECT_EQ(table[4].textureHash, CrcString(0, ("CTR_LTRG" + suffix).c_str()));
    EXPECT_EQ(table[5].textureHash, CrcString(0, ("CTR_RTRG" + suffix).c_str()));
    EXPECT_EQ(table[8].textureHash, CrcString(0, ("CTR_LSTICK" + suffix).c_str()));
    EXPECT_EQ(table[9].textureHash, CrcString(0, ("CTR_RSTICK" + suffix).c_str()));
    EXPECT_EQ(table[0].textureHash, CrcString(0, "CTR_A"));
    EXPECT_EQ(table[6].textureHash, CrcString(0, "CTR_BLACK"));
    EXPECT_EQ(table[10].textureHash, CrcString(0, "CTR_BACK"));
    EXPECT_EQ(table[12].textureHash, CrcString(0, "CTR_LEFT"));
  }
}

}  // namespace
