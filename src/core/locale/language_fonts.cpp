/*
 * Picks the script for the current language, then drives the installed hooks to create the font
 * line material, load the fonts and hand over the button glyphs. The script depends on the
 * language number and on the mounted packages, so both must be in place before SetUpLanguageFonts
 * runs. The glyph table is first built from name hashes alone, and the texture sets are filled in
 * afterwards through the hooks.
 */
#include "core/locale/language_fonts.h"

#include "core/files/package_chain.h"
#include "core/locale/language.h"
#include "core/text/crc_string.h"

namespace {

// Not owned: the object must stay alive until other hooks or null are installed.
LanguageFontHooks* g_hooks = nullptr;

struct GlyphRow {
  char16_t glyph;
  const char* texture;
  bool suffixed;  // takes the language suffix
};

const GlyphRow kGlyphRows[kButtonGlyphCount] = {
    {u'A', "CTR_A", false},      {u'B', "CTR_B", false},     {u'X', "CTR_X", false},
    {u'Y', "CTR_Y", false},      {u'L', "CTR_LTRG", true},   {u'R', "CTR_RTRG", true},
    {u'0', "CTR_BLACK", false},  {u'1', "CTR_WHITE", false}, {u'<', "CTR_LSTICK", true},
    {u'>', "CTR_RSTICK", true},  {u'(', "CTR_BACK", false},  {u')', "CTR_START", false},
    {u'4', "CTR_LEFT", false},   {u'6', "CTR_RIGHT", false}, {u'2', "CTR_DOWN", false},
    {u'8', "CTR_UP", false},
};

bool PackageHolds(const char* name) { return FindMountedEntry(CrcString(0, name)) != nullptr; }

}  // namespace

void SetLanguageFontHooks(LanguageFontHooks* hooks) { g_hooks = hooks; }

// Falls back to Latin when the language's own "%s.ui" is not mounted. ChooseLanguageFileName falls
// back to English in the same case, so script and texts agree.
TextScript ChooseTextScript() {
  const int32_t language = GetLanguage();
  if (language == kLanguageJapanese && PackageHolds("Japanese.ui")) return kTextScriptJapanese;
  if (language == kLanguageKorean && PackageHolds("Korean.ui")) return kTextScriptKorean;
  return kTextScriptLatin;
}

void BuildButtonGlyphTable(int32_t language, ButtonGlyph* out) {
  const char* suffix = language == kLanguageFrench ? "_F" : (language == kLanguageItalian ? "_I" : "");
  for (int32_t i = 0; i < kButtonGlyphCount; ++i) {
    const GlyphRow& row = kGlyphRows[i];
    out[i].glyph = row.glyph;
    // The hash of the base name seeds the hash of the suffix, which gives the hash of the joined
    // name, "CTR_LTRG_F" for the left trigger in French.
    out[i].textureHash = CrcString(CrcString(0, row.texture), row.suffixed ? suffix : "");
    out[i].textureSet = nullptr;
  }
}

void SetUpLanguageFonts() {
  const TextScript script = ChooseTextScript();
  if (!g_hooks) return;
  if (script == kTextScriptLatin) {
    // A 4:3 view, about 1.33, gives false; a ratio equal to the limit gives true.
    const bool display = !(g_hooks->ViewAspectRatio() < kWideAspectRatio);
    g_hooks->CreateFontLineMaterial(script, 1.0f, display, true);
    const int32_t fonts = g_hooks->FontListCount();
    for (int32_t i = 0; i < fonts; ++i)
      if (const char* name = g_hooks->FontListName(i)) g_hooks->LoadFont(name);
  } else {
    g_hooks->CreateFontLineMaterial(script, 1.0f, false, false);
    g_hooks->LoadFont(script == kTextScriptJapanese ? "Japanese" : "Korean");
  }
  ButtonGlyph glyphs[kButtonGlyphCount];
  BuildButtonGlyphTable(GetLanguage(), glyphs);
  // The array lives only for this call, so SetButtonGlyphs has to copy the entries it wants to
  // keep.
  for (ButtonGlyph& glyph : glyphs) glyph.textureSet = g_hooks->FindTextureSet(glyph.textureHash);
  g_hooks->SetButtonGlyphs(glyphs, kButtonGlyphCount);
}
