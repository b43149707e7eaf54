#pragma once
// Fonts and controller-button glyphs of the current language. A text shows a
// controller button where it holds the token "{x}", x being the glyph
// character of the button table below. The set-up hands the script to the
// font manager, loads the fonts the mounted package names and gives the
// font manager the glyphs with the renderer's textures.
#include <cstdint>

struct TextureSet;

enum TextScript : int32_t {
  kTextScriptLatin = 0,
  kTextScriptJapanese = 1,
  kTextScriptKorean = 2,
};

inline constexpr int32_t kButtonGlyphCount = 16;
// Aspect ratio below which the Latin fonts load from their narrow files
// (16:9).
inline constexpr float kWideAspectRatio = 1.7777778f;

struct ButtonGlyph {
  char16_t glyph = 0;
  uint32_t textureHash = 0;       // CrcString of the texture name (with its suffix)
  const TextureSet* textureSet = nullptr;  // the renderer's one-texture set
};

// Japanese when the language is Japanese and a mounted package holds
// "Japanese.ui", Korean likewise with "Korean.ui", otherwise Latin.
TextScript ChooseTextScript();
// The 16 glyph entries for a language (no texture sets): the trigger and
// stick textures take "_F" in French and "_I" in Italian.
void BuildButtonGlyphTable(int32_t language, ButtonGlyph* out);
// Material, fonts and button glyphs for the current language.
void SetUpLanguageFonts();
