/*
 * Checks how the current language, the mounted package and the camera's shape decide which fonts
 * load, and how button glyphs find their textures. The fixture tests set the language, call
 * SetUpLanguageFonts and read the outcome back from CFontManager. The language, renderer, graphics
 * device and font manager are global state, so what a test changes has to be put back before the
 * next one runs. The last test works without them, on a glyph table it fills itself.
 */
#include "app/level/language_fonts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/locale/language.h"
#include "core/locale/locale_test_support.h"
#include "core/text/crc_string.h"
#include "platform/graphics/headless_graphics_device.h"
#include "render/font.h"
#include "render/render_surface.h"
#include "render/renderer.h"
#include "world/render_services.h"

namespace {

// Runs each test with its own renderer as the current one and with CFontManager shut down, so no
// font or button glyph carries over from the test before.
class LanguageFontsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = SetRenderer(&renderer_);
    CFontManager::Shutdown();
  }
  // The fonts go first, because the button glyphs point at texture sets made by the renderer.
  // renderer_ is a member and dies soon after this method, so the previous renderer must be
  // current again by then.
  void TearDown() override {
    CFontManager::Shutdown();
    renderer_.UnbindTextures();
    renderer_.ReleaseLevelTextureSets();
    SetRenderer(previous_);
    SetLanguage(kLanguageEnglish);
  }
  CConsoleRenderer renderer_;
  CRenderer* previous_ = nullptr;
};

// A font file of one glyph on a 4x4 page.
std::string TinyFontFile() {
  FontFileData font;
  font.header = FontHeader{1, 8, 8, 64, 8, 4, 4};
  font.glyphs = {FontGlyphRecord{u'A', 0, 3 << 2}};
  font.texels.assign(16, 0xFF);
  const std::vector<uint8_t> bytes = WriteFontFile(font);
  return std::string(bytes.begin(), bytes.end());
}

TEST_F(LanguageFontsTest, ScriptNeedsTheLanguageFile) {
  // Both files are needed: the .ui file makes the script Japanese, and the .fnt file supplies the
  // one font counted below.
  TestPackage package({{"Japanese.ui", "x"}, {"Japanese.fnt", TinyFontFile()}});
  SetLanguage(kLanguageJapanese);
  EXPECT_EQ(ChooseTextScript(), kTextScriptJapanese);
  SetLanguage(kLanguageKorean);
  EXPECT_EQ(ChooseTextScript(), kTextScriptLatin);  // no Korean.ui
  SetLanguage(kLanguageEnglish);
  EXPECT_EQ(ChooseTextScript(), kTextScriptLatin);

  SetLanguage(kLanguageJapanese);
  SetUpLanguageFonts();
  const CFontManager::Settings& settings = CFontManager::CurrentSettings();
  EXPECT_EQ(settings.fontMode, kTextScriptJapanese);
  EXPECT_FALSE(settings.wideFonts);
  EXPECT_EQ(settings.filter, nullptr);
  EXPECT_EQ(settings.textScale, 1.0f);
  EXPECT_EQ(CFontManager::FontCount(), 1u);
  // The single-font mode finds the one font whatever the name.
  EXPECT_NE(CFontManager::Find("Japanese"), nullptr);
  EXPECT_EQ(CFontManager::Find("CONSOLE"), CFontManager::Find("Japanese"));
}

// Latin text loads the wide fonts unless the view is narrower than 16:9;
// without a package no font is named.
TEST_F(LanguageFontsTest, LatinLoadsTheWideFontsOnWideViewsOnly) {
  SetLanguage(kLanguageJapanese);  // without Japanese.ui the Latin fonts serve
  SetUpLanguageFonts();
  EXPECT_EQ(CFontManager::CurrentSettings().fontMode, kTextScriptLatin);
  EXPECT_TRUE(CFontManager::CurrentSettings().wideFonts);  // no camera
  EXPECT_EQ(CFontManager::CurrentSettings().textScale, 1.0f);
  EXPECT_EQ(CFontManager::FontCount(), 0u);

  // The camera's aspect ratio is the display's: 4:3 unless the console is
  // set to widescreen (read once by each renderer).
  platform::HeadlessGraphicsDevice device;
  platform::IGraphicsDevice* previous = platform::SetGraphicsDevice(&device);
  {
    // The renderer is made after the device is installed, since the aspect ratio is read once; the
    // braces end its life before the video mode changes.
    CConsoleRenderer narrow;
    narrow.SetMainCamera(narrow.CreateCamera(1.0f, 1.0f, 1000.0f, 1.0f));
    SetUpLanguageFonts();
    EXPECT_FALSE(CFontManager::CurrentSettings().wideFonts);
  }
  device.SetVideoMode(platform::VideoMode{platform::kVideoStandardNtscM, platform::kVideoFlagWidescreen});
  {
    CConsoleRenderer wide;
    wide.SetMainCamera(wide.CreateCamera(1.0f, 1.0f, 1000.0f, 1.0f));
    SetUpLanguageFonts();
    EXPECT_TRUE(CFontManager::CurrentSettings().wideFonts);
  }
  // The device is a local, so the global pointer to it must be replaced before the test returns.
  platform::SetGraphicsDevice(previous);
}

// Each glyph gets the renderer's texture of its name as a one-texture set;
// a name the renderer lacks takes its fallback texture.
TEST_F(LanguageFontsTest, ButtonGlyphsTakeTheRenderersTextures) {
  CRenderSurface* a = VornNew<CRenderSurface>(CrcString(0, "CTR_A"));
  CRenderSurface* fallback = VornNew<CRenderSurface>(CrcString(0, "default"));
  renderer_.RegisterTexture(a->NameHash(), a);
  renderer_.RegisterTexture(fallback->NameHash(), fallback);
  a->Release();
  fallback->Release();
  // These pointers are only compared after the releases above, never followed, so the test keeps
  // no reference of its own.
  const CTexture* kA = a;
  const CTexture* kDefault = fallback;
  renderer_.SetFallbackTexture(CrcString(0, "default"));
  SetUpLanguageFonts();
  const std::vector<FontGlyph>& glyphs = CFontManager::ButtonGlyphs();
  ASSERT_EQ(glyphs.size(), 16u);
  EXPECT_EQ(glyphs[0].glyph, u'A');
  const CRenderer::TextureSet* set = glyphs[0].texture_set;
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->count, 1);
  EXPECT_EQ(set->textures[0], kA);
  // Only "CTR_A" and "default" are registered, so entry 15 finds no texture of its name and falls
  // back.
  const CRenderer::TextureSet* up = glyphs[15].texture_set;
  ASSERT_NE(up, nullptr);
  EXPECT_EQ(up->textures[0], kDefault);
  // Glyphs whose textures are the same share one set.
  EXPECT_EQ(glyphs[1].texture_set, glyphs[15].texture_set);
}

TEST(ButtonGlyphTable, SuffixesOfFrenchAndItalian) {
  // Order matters: entry i must carry character i, so entry 4 is 'L', 5 is 'R', 8 is '<' and 9 is
  // '>'.
  const char16_t glyphs[] = u"ABXYLR01<>()4628";
  for (int32_t language : {kLanguageEnglish, kLanguageFrench, kLanguageItalian}) {
    ButtonGlyph table[kButtonGlyphCount];
    BuildButtonGlyphTable(language, table);
    // For French, entry 4 must hash "CTR_LTRG_F", for Italian "CTR_LTRG_I"; entries 0, 6, 10 and
    // 12 keep the plain name in all three languages.
    const std::string suffix = language == kLanguageFrench ? "_F" : (language == kLanguageItalian ? "_I" : "");
    for (int i = 0; i < kButtonGlyphCount; ++i) EXPECT_EQ(table[i].glyph, glyphs[i]);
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
