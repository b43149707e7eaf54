#pragma once
// Bitmap fonts read from the ".fnt" files of the mounted packages
// (render/font_file.h), the font manager that keeps them by name hash with
// the materials and the palette they share, and the text operations that
// measure, break and draw text with them (render/font_text.cpp).
//
// Text operations take wide texts of 16-bit code units ending with 0 (a
// negative length: up to the 0) or narrow texts whose bytes are the
// characters 0-255. A brace token "{c}" stands for the button glyph of c.
#include <cstdint>
#include <map>
#include <vector>

#include "core/math/math_types.h"
#include "platform/graphics/graphics_device.h"
#include "render/font_file.h"

class CMaterial;
class CRenderPrimitive;
class CRenderSurface;
class CShader;
class CTexture;
struct TextureSet;

// Layout and style flags of the text operations.
namespace text_flag {
inline constexpr uint32_t kUnderline = 0x1;
inline constexpr uint32_t kShadow = 0x2;     // effect colour at (2, 2) under the text
inline constexpr uint32_t kOutline = 0x4;    // effect colour at (+-2, 0), (0, +-2); not with kShadow
inline constexpr uint32_t kUnscaled = 0x10;  // metrics without the text scale
inline constexpr uint32_t kAlignRight = 0x20;
inline constexpr uint32_t kAlignCentre = 0x40;
inline constexpr uint32_t kAlignBottom = 0x80;
inline constexpr uint32_t kAlignMiddle = 0x100;
inline constexpr uint32_t kSingleLine = 0x200;
inline constexpr uint32_t kWordWrap = 0x400;
}  // namespace text_flag

// Characters of one text primitive: longer texts go out in several.
inline constexpr int32_t kTextCharactersPerPrimitive = 4096;
// Side in pixels of a button glyph (before the text scale).
inline constexpr int32_t kButtonGlyphSize = 16;

// A controller-button glyph: the character a text writes as "{c}" and the
// texture set drawn in its place.
struct FontGlyph {
  char16_t glyph = 0;
  const TextureSet* texture_set = nullptr;
};

// The filter routine the start-up may hand to the font manager (source
// texture, destination texture, count).
using FontFilterCallback = void (*)(CTexture*, CTexture*, int32_t);

// One loaded font.
struct CFont {
  explicit CFont(uint32_t nameHash);
  ~CFont();
  CFont(const CFont&) = delete;
  CFont& operator=(const CFont&) = delete;

  // Reads "<name>.fnt" ("<name>W.fnt" with the wide-font flag) from the
  // mounted packages, makes its texture and its "FontMaterial". The name
  // "none" never loads.
  bool Load(uint32_t nameHash);
  void Unload();

  // The record of the character; the first record when the character is
  // missing; null only for a font without records.
  const FontGlyphRecord* FindGlyph(char16_t c) const;
  // 0 for a line feed; else the advance of FindGlyph's record (scaled:
  // times the text scale, truncated).
  int32_t GetGlyphWidth(char16_t c, bool scaled) const;
  int32_t GetLineHeight(bool scaled) const;

  // ---- Measuring and breaking ----
  static int32_t GetTextWidth(const char16_t* text, const CFont* font, bool scaled, int32_t length);
  static int32_t GetTextWidthA(const char* text, const CFont* font, bool scaled, int32_t length);
  // One line of at most `maxWidth` pixels: leading blanks skipped (counted
  // in `skipped`), then `count` characters `width` wide. A first word wider
  // than the maximum is never split.
  static void FindLineBreak(const CFont* font, const char16_t* text, int32_t* count, int32_t* width,
                            int32_t maxWidth, bool scaled, int32_t length, int32_t* skipped);
  // Width and height of the text's lines; with kWordWrap `width` holds the
  // maximum width on entry.
  static void MeasureText(const CFont* font, const char16_t* text, int32_t* width, int32_t* height, uint32_t flags,
                          int32_t length);

  // ---- Drawing (between the renderer's frame start and end) ----
  static void DrawText(const CFont* font, const char16_t* text, float x, float y, const uint32_t* colour,
                       uint32_t flags, const uint32_t* effect, int32_t length);
  static void DrawTextInt(const CFont* font, const char16_t* text, int32_t x, int32_t y, const uint32_t* colour,
                          uint32_t flags, const uint32_t* effect, int32_t length);
  static void DrawTextA(const CFont* font, const char* text, int32_t x, int32_t y, const uint32_t* colour,
                        uint32_t flags, const uint32_t* effect, int32_t length);
  static void DrawTextTransformedA(const CFont* font, const char* text, const Matrix44& transform,
                                   const uint32_t* colour, uint32_t flags, const uint32_t* effect, int32_t length);
  static void DrawLineAligned(const CFont* font, const char16_t* text, float x, float y, int32_t boxWidth,
                              const uint32_t* colour, uint32_t flags, const uint32_t* effect, int32_t length);
  static void DrawTextWrapped(const CFont* font, const char16_t* text, float x, float y, int32_t boxWidth,
                              int32_t boxHeight, const uint32_t* colour, uint32_t flags, const uint32_t* effect,
                              int32_t length);
  static void DrawTextWrappedInt(const CFont* font, const char16_t* text, int32_t x, int32_t y, int32_t boxWidth,
                                 int32_t boxHeight, const uint32_t* colour, uint32_t flags, const uint32_t* effect,
                                 int32_t length);
  static void DrawTextWrappedA(const CFont* font, const char* text, float x, float y, int32_t boxWidth,
                               int32_t boxHeight, const uint32_t* colour, uint32_t flags, const uint32_t* effect,
                               int32_t length);
  // The glyph renderer: one line in the space of `transform`, pen from x 0.
  static void DrawGlyphs(const CFont* font, const char16_t* text, const Matrix44& transform, const uint32_t* colour,
                         uint32_t flags, const uint32_t* effect, int32_t length);
  // Object constants of the font's material, then pixel constant 5 = the
  // colour as four floats / 255.
  static void SetDrawColour(const CFont* font, CRenderPrimitive* primitive, const uint32_t* colour);

  uint32_t name_hash = 0;
  FontHeader header;
  std::vector<FontGlyphRecord> glyphs;
  CRenderSurface* texture = nullptr;
  std::vector<uint8_t> texels;  // the texture's storage
  CMaterial* material = nullptr;
  bool loaded = false;
};

// 16-bit texture coordinates: a button glyph's (int)(t x 2047.96875 - 0.5)
// and a font glyph's (int)((t - 0.5) x 65535 - 0.5), t clamped to [0, 1].
int16_t ButtonTexCoord(float t);
int16_t GlyphTexCoord(float t);
// Writes one coordinate pair of the button encoding into the item's
// coordinate set 0 at vertex `vertex`.
struct RenderItem;
void PutTexCoordFixed(RenderItem* item, uint32_t vertex, float u, float v);
// Drops this thread's glyph tables (the looked-up records of the fonts it
// measured or drew with last) and their storage; called when the fonts are
// freed, so that no copy of a freed font's records outlives it.
void ForgetFontGlyphTables();

class CFontManager {
 public:
  // Creates the font manager when it does not exist.
  static CFontManager* Create();
  static CFontManager* Get();

  // The font shader (the font vertex program and the font pixel program),
  // once, before any font loads.
  static void CreateFontShader();
  static CShader* FontShader();
  // The language's settings; makes the line material, the palette (bound to
  // stage 0 of the device) and the button material.
  static void Init(int32_t fontMode, FontFilterCallback filter, bool wideFonts, float textScale);
  // The font of the hash, loaded and registered when new; null when it does
  // not load. Ignores the font mode.
  static const CFont* FindOrLoad(uint32_t nameHash);
  // In font mode 0 the font of the hash; in the single-font modes the one
  // font whatever the hash. Never loads.
  static const CFont* Find(uint32_t nameHash);
  static const CFont* Find(const char* name);
  static size_t FontCount();
  // Frees every font, the registry, the shared materials, the button glyphs
  // and the palette.
  static void Shutdown();
  // Frees every font and the line material (the package release).
  static void ReleaseFonts();
  static void SetTextScale(float scale);

  static void SetButtonGlyphs(const FontGlyph* glyphs, int32_t count);
  static const std::vector<FontGlyph>& ButtonGlyphs();
  static const FontGlyph* FindButtonGlyph(char16_t c);

  struct Settings {
    int32_t fontMode = 0;
    float textScale = 1.0f;
    bool wideFonts = false;
    FontFilterCallback filter = nullptr;
  };
  static const Settings& CurrentSettings();
  static CMaterial* LineMaterial();
  static CMaterial* ButtonMaterial();
  static platform::ResourceHandle Palette();

 private:
  CFontManager() = default;
};

// Frees the fonts of the level and the font line material (the package
// release).
void ReleaseFontLevelData();
