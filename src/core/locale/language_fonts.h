#pragma once
// Fonts and controller-button glyphs of the current language. A text shows a
// controller button where it holds the token "{x}", x being the glyph
// character of the button table below. What the renderer and the font
// manager do is reached through LanguageFontHooks; without hooks the set-up
// only chooses the script.
#include <cstdint>

enum TextScript : int32_t {
  kTextScriptLatin = 0,
  kTextScriptJapanese = 1,
  kTextScriptKorean = 2,
};

inline constexpr int32_t kButtonGlyphCount = 16;
// Aspect ratio below which the Latin font line material is not displayed
// (16:9).
inline constexpr float kWideAspectRatio = 1.7777778f;

struct ButtonGlyph {
  char16_t glyph = 0;
  uint32_t textureHash = 0;       // CrcString of the texture name (with its suffix)
  void* textureSet = nullptr;     // the renderer's one-texture set
};

class LanguageFontHooks {
 public:
  virtual ~LanguageFontHooks() = default;
  // Aspect ratio of the renderer's current view.
  virtual float ViewAspectRatio() = 0;
  // Creates the font line material; `latinCallback` asks for the renderer's
  // Latin-text callback.
  virtual void CreateFontLineMaterial(int32_t script, float scale, bool display, bool latinCallback) = 0;
  // The package's font list.
  virtual int32_t FontListCount() = 0;
  virtual const char* FontListName(int32_t index) = 0;
  // Finds or loads a font by name.
  virtual void LoadFont(const char* name) = 0;
  // The texture of the hash (the default texture when missing), interned as a
  // one-texture set.
  virtual void* FindTextureSet(uint32_t textureHash) = 0;
  // Replaces the font manager's glyph array with these entries.
  virtual void SetButtonGlyphs(const ButtonGlyph* glyphs, int32_t count) = 0;
};

// Installs the hooks (null removes them).
void SetLanguageFontHooks(LanguageFontHooks* hooks);

// Japanese when the language is Japanese and a mounted package holds
// "Japanese.ui", Korean likewise with "Korean.ui", otherwise Latin.
TextScript ChooseTextScript();
// The 16 glyph entries for a language (no texture sets): the trigger and
// stick textures take "_F" in French and "_I" in Italian.
void BuildButtonGlyphTable(int32_t language, ButtonGlyph* out);
// Material, fonts and button glyphs for the current language.
void SetUpLanguageFonts();
