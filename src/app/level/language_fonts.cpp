/*
 * Picks the text script from the language and the mounted packages, starts the font manager with
 * it and registers the controller-button glyphs. SetUpLanguageFonts drives it all:
 * ChooseTextScript searches the package chain, so the packages must be mounted first, and
 * BuildButtonGlyphTable supplies texture hashes that the renderer then resolves.
 * CFontManager::Init comes ahead of the font loads and the glyph hand-over.
 */
#include "app/level/language_fonts.h"

#include "app/level/package_contents.h"
#include "core/debug/call_trace.h"
#include "core/files/package_chain.h"
#include "core/locale/language.h"
#include "core/text/crc_string.h"
#include "render/render_surface.h"
#include "render/renderer.h"
#include "world/render_services.h"

namespace {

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
    // The first CRC seeds the second, which gives the hash of the joined name without building it:
    // "CTR_LTRG" in French hashes as "CTR_LTRG_F".
    out[i].textureHash = CrcString(CrcString(0, row.texture), row.suffixed ? suffix : "");
    out[i].textureSet = nullptr;
  }
}

void SetUpLanguageFonts() {
  TraceCall("SetUpLanguageFonts");
  const TextScript script = ChooseTextScript();
  CRenderer* renderer = GetRenderer();
  if (script == kTextScriptLatin) {
    // The wide fonts ("W.fnt") unless the view is narrower than 16:9 (also
    // without a view). No filter routine: nothing draws filtered text.
    const VornCamera* camera = renderer != nullptr ? renderer->MainCamera() : nullptr;
    // A ratio equal to the limit counts as wide; a 4:3 view, about 1.33, gets the narrow files.
    const bool wide = camera == nullptr || !(camera->GetAspectRatio() < kWideAspectRatio);
    CFontManager::Init(script, nullptr, wide, 1.0f);
    for (uint32_t font : PackageFontList()) CFontManager::FindOrLoad(font);
  } else {
    CFontManager::Init(script, nullptr, false, 1.0f);
    CFontManager::FindOrLoad(CrcString(0, script == kTextScriptJapanese ? "Japanese" : "Korean"));
  }
  ButtonGlyph glyphs[kButtonGlyphCount];
  BuildButtonGlyphTable(GetLanguage(), glyphs);
  FontGlyph array[kButtonGlyphCount];
  for (int32_t i = 0; i < kButtonGlyphCount; ++i) {
    // Without a renderer the glyphs are still registered, with null texture sets.
    if (renderer != nullptr) {
      CTexture* found = renderer->FindTexture(glyphs[i].textureHash);
      const void* texture = found;
      // The set is looked up by an array of texture pointers, here one element long. A texture
      // that was not found is passed as a null element.
      glyphs[i].textureSet = renderer->FindTextureSet(&texture, 1);
      // The set holds its own reference.
      if (found) found->Release();
    }
    array[i] = FontGlyph{glyphs[i].glyph, glyphs[i].textureSet};
  }
  CFontManager::SetButtonGlyphs(array, kButtonGlyphCount);
}
