// Measuring, breaking and drawing text with a CFont.
#include <algorithm>
#include <cstring>
#include <vector>

#include "core/math/matrix_ops.h"
#include "render/font.h"
#include "render/material.h"
#include "render/render_primitive.h"
#include "render/render_surface.h"
#include "render/renderer.h"

namespace {

constexpr uint32_t kTextFormat = 0x1000110;  // position, diffuse, one pair of 16-bit coordinates
constexpr uint32_t kLineFormat = 0x10;       // position and diffuse
constexpr uint32_t kButtonPacking = 0x50001;
constexpr float kUnderlineFactor = 0.05f;
constexpr float kEffectOffset = 2.0f;

// Characters a text may break before in font mode 1.
constexpr char16_t kNoLineStart[] = {
    0x201D, 0x3001, 0x3002, 0x3041, 0x3043, 0x3045, 0x3047, 0x3049, 0x3063, 0x3083, 0x3085, 0x3087,
    0x3093, 0x309D, 0x30A1, 0x30A3, 0x30A5, 0x30A7, 0x30A9, 0x30C3, 0x30E3, 0x30E5, 0x30E7, 0x30F3,
    0x30FB, 0x30FC, 0xFF01, 0xFF0F, 0xFF1A, 0xFF1E, 0xFF1F, 0xFF3F, 0xFF5E, 0xFFE3,
};

// 0x3000 is the ideographic space. A line feed is not a blank: FindLineBreak has to see it,
// because it ends the line.
bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == 0x3000; }

// kNoLineStart holds the exceptions: a code above 0x1000 may begin a line unless it is listed
// there. Codes up to 0x1000 answer false, so text in them breaks at blanks and line feeds alone.
bool MayStartLine(char16_t c) {
  if (c <= 0x1000) return false;
  return std::find(std::begin(kNoLineStart), std::end(kNoLineStart), c) == std::end(kNoLineStart);
}

float TextScale() { return CFontManager::CurrentSettings().textScale; }

// Truncated to whole pixels like the glyph advances, so that measured and drawn widths add up
// alike: at a scale of 1.3 the side is 20, from 20.8.
int32_t TokenSize(bool scaled) {
  return scaled ? static_cast<int32_t>(static_cast<float>(kButtonGlyphSize) * TextScale()) : kButtonGlyphSize;
}

// The characters an operation takes: up to the terminating 0, cut to a
// length that is not negative.
int32_t CutLength(const char16_t* text, int32_t length) {
  // Answering 0 for a null text keeps the callers' loops from touching the pointer. With a
  // negative length the text must end with a 0, since nothing else stops the scan.
  if (text == nullptr) return 0;
  int32_t n = 0;
  if (length < 0) {
    while (text[n] != 0) ++n;
    return n;
  }
  while (n < length && text[n] != 0) ++n;
  return n;
}

// A brace token at i: '{', a character other than 0, '}', all within n.
bool IsToken(const char16_t* text, int32_t i, int32_t n) {
  // The closing brace must lie inside the n characters: "{A}" is a token with n = 3, but with n =
  // 2 its brace is an ordinary character.
  return i + 2 < n && text[i] == u'{' && text[i + 1] != 0 && text[i + 2] == u'}';
}

std::u16string Widen(const char* text, int32_t length) {
  std::u16string wide;
  if (text == nullptr) return wide;
  // The step through unsigned char keeps bytes from 0x80 up positive: 0xE9 becomes 0x00E9, where a
  // signed char would give 0xFFE9. The result holds no 0, so the callers can pass its size as the
  // length.
  for (int32_t i = 0; (length < 0 || i < length) && text[i] != 0; ++i)
    wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(text[i])));
  return wide;
}

Matrix44 Translation(float x, float y, float z) {
  Matrix44 m = *Mat4Identity();
  m.m[12] = x;
  m.m[13] = y;
  m.m[14] = z;
  return m;
}

// The streams of a locked text primitive, read from its item once so that
// the writes of a long text need not read them again.
struct TextStreams {
  // The addresses belong to the lock that filled the item, so a TextStreams is used between that
  // Lock and its Unlock.
  explicit TextStreams(const RenderItem& item)
      : position(item.cursors[RenderItem::kPosition]),
        diffuse(item.cursors[RenderItem::kDiffuse]),
        coordinates(item.cursors[RenderItem::kTexture0]),
        indices(item.indexBlock) {}
  const VertexCursor position, diffuse, coordinates;
  uint16_t* const indices;
};

void PutVertex(const TextStreams& out, uint32_t v, float x, float y, uint32_t colour) {
  const VertexCursor& p = out.position;
  const VertexCursor& d = out.diffuse;
  const float xyz[3] = {x, y, 0.0f};
  if (p.address) {
    // A whole position is a copy of known size, which the compiler makes
    // two stores.
    if (p.size >= sizeof xyz) {
      std::memcpy(p.address + v * p.stride, xyz, sizeof xyz);
    } else {
      // A position stream narrower than three floats gets just its own bytes; a full copy would
      // run into whatever follows it in the vertex.
      std::memcpy(p.address + v * p.stride, xyz, p.size);
    }
  }
  if (d.address) std::memcpy(d.address + v * d.stride, &colour, 4);
}

void PutGlyphCoord(const TextStreams& out, uint32_t v, float u, float t) {
  const VertexCursor& c = out.coordinates;
  if (!c.address) return;
  const int16_t pair[2] = {GlyphTexCoord(u), GlyphTexCoord(t)};
  std::memcpy(c.address + v * c.stride, pair, 4);
}

void PutQuadIndices(uint16_t* indices, uint32_t quad) {
  if (indices == nullptr) return;
  // Indices are 16 bits wide. A full chunk of 4096 characters has 16384 vertices, so its highest
  // index, 16383, fits; quad 1 gets 4, 5, 6, 4, 6, 7.
  const uint16_t base = static_cast<uint16_t>(quad * 4);
  const uint16_t order[6] = {0, 1, 2, 0, 2, 3};
  for (int k = 0; k < 6; ++k) indices[quad * 6 + static_cast<uint32_t>(k)] = static_cast<uint16_t>(base + order[k]);
}

// Reorders ARGB into red, green, blue, alpha: 0x80FF0000 becomes 1, 0, 0 and about 0.502.
void ColourFloats(uint32_t argb, float out[4]) {
  out[0] = static_cast<float>((argb >> 16) & 0xFF) / 255.0f;
  out[1] = static_cast<float>((argb >> 8) & 0xFF) / 255.0f;
  out[2] = static_cast<float>(argb & 0xFF) / 255.0f;
  out[3] = static_cast<float>(argb >> 24) / 255.0f;
}

// What drawing takes from one glyph record: the pen advance and the row
// shift (unscaled, then times the text scale) and the encoded texture
// corners.
struct GlyphQuad {
  int32_t advance[2] = {0, 0};
  int32_t shift[2] = {0, 0};
  int16_t left = 0, right = 0, top = 0, bottom = 0;
  uint8_t channel = 0;
};

GlyphQuad MakeGlyphQuad(const FontHeader& header, const FontGlyphRecord& record, float scale) {
  GlyphQuad quad;
  const int32_t row = record.Row();
  // Rows from the split row on are of the second height. Their quads start lower by the
  // difference, 4 for heights 20 and 16, while DrawGlyphs puts the bottom edge of each glyph at
  // the line height.
  const int32_t shift = row >= header.splitRow ? header.rowHeight - header.secondRowHeight : 0;
  quad.advance[0] = record.Advance();
  quad.shift[0] = shift;
  // Truncated for each glyph, not for the sum, which is the rule GetGlyphWidth follows; a text
  // therefore measures the same with or without a table.
  quad.advance[1] = static_cast<int32_t>(static_cast<float>(record.Advance()) * scale);
  quad.shift[1] = static_cast<int32_t>(static_cast<float>(shift) * scale);
  quad.channel = static_cast<uint8_t>(record.Channel());
  // A font that has not loaded has sizes of 0; taking 1 instead avoids a division by zero.
  const float texW = static_cast<float>(header.textureWidth > 0 ? header.textureWidth : 1);
  const float texH = static_cast<float>(header.textureHeight > 0 ? header.textureHeight : 1);
  int64_t top = 0, bottom = 0;
  FontRowLines(header, row, &top, &bottom);
  // Left and right lie exactly the advance apart, so an unscaled quad shows one texel per pixel.
  // For left edge 10 in a texture 256 wide, 10.5 / 256 is stored as -30080.
  quad.left = GlyphTexCoord((static_cast<float>(record.Left()) + 0.5f) / texW);
  quad.right = GlyphTexCoord((static_cast<float>(record.Left() + record.Advance()) + 0.5f) / texW);
  quad.top = GlyphTexCoord((static_cast<float>(top) + 0.5f) / texH);
  quad.bottom = GlyphTexCoord((static_cast<float>(bottom) - 0.5f) / texH);
  return quad;
}

// A glyph's four corners in the font encoding: right top, left top, left
// bottom, right bottom from vertex `v`.
void PutGlyphCorners(const TextStreams& out, uint32_t v, const GlyphQuad& glyph) {
  const VertexCursor& c = out.coordinates;
  if (!c.address) return;
  const int16_t l = glyph.left, r = glyph.right, t = glyph.top, b = glyph.bottom;
  // The corner order has to match the order in which DrawGlyphs writes the four positions, or the
  // glyph comes out mirrored or twisted.
  const int16_t pairs[4][2] = {{r, t}, {l, t}, {l, b}, {r, b}};
  for (uint32_t k = 0; k < 4; ++k) std::memcpy(c.address + (v + k) * c.stride, pairs[k], 4);
}

// A font's records looked up once: the record of each character below 256
// and the quad of each record, filled as they are first asked for. A table
// holds copies of the header and the records it was made from and answers
// only while the font's own are the same, so a font reloaded, edited or
// made anew at the same address is read afresh.
class FontGlyphTable {
 public:
  // Matches compares the whole record array at each lookup of a table, so this bounds its cost.
  // GlyphTableFor returns null for larger fonts, and their glyphs are looked up directly.
  static constexpr size_t kMaxRecords = 1024;
  static constexpr int kDirect = 256;

  // The address alone proves nothing, as a new font may get a freed one's address. The scale is
  // compared by its bits, and the record counts before the records, so that memcmp reads no
  // further than either array.
  bool Matches(const CFont* font, float scale) const {
    return font_ == font && std::memcmp(&scale_, &scale, sizeof scale) == 0 &&
           std::memcmp(&header_, &font->header, sizeof header_) == 0 &&
           records_.size() == font->glyphs.size() &&
           std::memcmp(records_.data(), font->glyphs.data(), records_.size() * sizeof(FontGlyphRecord)) == 0;
  }

  void Reset(const CFont* font, float scale) {
    font_ = font;
    scale_ = scale;
    header_ = font->header;
    records_ = font->glyphs;
    quads_.assign(records_.size(), GlyphQuad{});
    ready_.assign(records_.size(), 0);
    // direct_ points into quads_, whose storage the assign above may have moved or refilled, so
    // the old pointers must go in the same call.
    std::fill(std::begin(direct_), std::end(direct_), nullptr);
  }

  // The quad of FindGlyph's record (the font has records).
  const GlyphQuad& Of(const CFont* font, char16_t c) {
    if (c < kDirect) {
      const GlyphQuad*& slot = direct_[c];
      // FindGlyph's pointer becomes an index, which is valid in the table's copy because Matches
      // or Reset has made both record arrays equal. A missing character resolves to record 0 and
      // shares its quad.
      if (slot == nullptr) slot = &Quad(static_cast<size_t>(font->FindGlyph(c) - font->glyphs.data()));
      return *slot;
    }
    // Characters from 256 up are searched for on each call; what the table saves them is the
    // making of the quad.
    return Quad(static_cast<size_t>(font->FindGlyph(c) - font->glyphs.data()));
  }

 private:
  const GlyphQuad& Quad(size_t index) {
    if (!ready_[index]) {
      quads_[index] = MakeGlyphQuad(header_, records_[index], scale_);
      ready_[index] = 1;
    }
    return quads_[index];
  }

  const CFont* font_ = nullptr;
  float scale_ = 0.0f;
  FontHeader header_;
  std::vector<FontGlyphRecord> records_;
  std::vector<GlyphQuad> quads_;
  std::vector<uint8_t> ready_;
  // Into quads_, which keeps its size until the next Reset.
  const GlyphQuad* direct_[kDirect] = {};
};

// The tables of the fonts this thread drew or measured with last.
constexpr int kGlyphTables = 8;
// One set per thread, so no lock is needed and one thread cannot replace a table that another is
// reading.
thread_local FontGlyphTable g_glyph_tables[kGlyphTables];
thread_local int g_next_glyph_table = 0;

// Returns a table that matches the font at the current text scale, filling one if need be. Slots
// are reused in turn: a returned table keeps its contents until the eighth further miss on this
// thread, so the pointer serves one text operation and is not to be stored.
FontGlyphTable* GlyphTableFor(const CFont* font) {
  if (font->glyphs.empty() || font->glyphs.size() > FontGlyphTable::kMaxRecords) return nullptr;
  const float scale = TextScale();
  for (FontGlyphTable& table : g_glyph_tables)
    if (table.Matches(font, scale)) return &table;
  FontGlyphTable& table = g_glyph_tables[g_next_glyph_table];
  g_next_glyph_table = (g_next_glyph_table + 1) % kGlyphTables;
  table.Reset(font, scale);
  return &table;
}

// The glyph lookups of one text operation: FindGlyph's record and
// GetGlyphWidth's answer, through the font's table when the text is long
// enough to repay checking it.
class GlyphLookup {
 public:
  // Checking a table costs a comparison of all the font's records, so texts of fewer than six
  // characters go straight to the font. table_ is also null for a font without records, which the
  // methods below rely on.
  GlyphLookup(const CFont* font, int32_t characters)
      : font_(font), table_(characters >= kTableFrom ? GlyphTableFor(font) : nullptr) {}

  // CFont::GetGlyphWidth.
  int32_t Width(char16_t c, bool scaled) {
    // The table would answer a line feed with the advance of a record, while GetGlyphWidth gives
    // it 0.
    if (table_ == nullptr || c == u'\n') return font_->GetGlyphWidth(c, scaled);
    return table_->Of(font_, c).advance[scaled ? 1 : 0];
  }

  // The quad of FindGlyph's record, in the table or made in `scratch`; null
  // without a record.
  const GlyphQuad* Quad(char16_t c, GlyphQuad* scratch) {
    // A non-null table implies that the font has records, so Of finds one. Without a table the
    // result points at `scratch` and lasts until the caller's next lookup with it.
    if (table_ != nullptr) return &table_->Of(font_, c);
    const FontGlyphRecord* record = font_->FindGlyph(c);
    if (record == nullptr) return nullptr;
    *scratch = MakeGlyphQuad(font_->header, *record, TextScale());
    return scratch;
  }

 private:
  static constexpr int32_t kTableFrom = 6;
  const CFont* font_;
  FontGlyphTable* table_;
};

// Draws one button glyph of side s with its lower edge on the line.
void DrawButtonGlyph(const FontGlyph& entry, float pen, float s, float line, uint32_t alpha,
                     const Matrix44& transform) {
  CRenderer* renderer = GetRenderer();
  CMaterial* material = CFontManager::ButtonMaterial();
  if (renderer == nullptr || material == nullptr) return;
  auto* primitive = new CRenderPrimitive;
  primitive->formatWord = kTextFormat;
  primitive->type = CRenderPrimitive::kTriangleList;
  // The button quad has its own packing word because its coordinates use the ButtonTexCoord
  // encoding instead of the font's.
  primitive->packingWord = kButtonPacking;
  primitive->SetVertexCount(4);
  primitive->indexCount = 6;
  RenderItem item;
  if (primitive->Lock(CRenderPrimitive::kLockNew, &item)) {
    const TextStreams out(item);
    // White with the alpha of the text: a button fades with its text but does not take on its
    // colour.
    const uint32_t colour = 0x00FFFFFFu | alpha << 24;
    const float corners[4][2] = {{pen + s, line - s}, {pen, line - s}, {pen, line}, {pen + s, line}};
    // The range runs from 0.5 / 16 to 16.5 / 16, half a pixel of the unscaled glyph beyond 0 and
    // 1, and still spans exactly 1.
    const float uv[4][2] = {{1.03125f, 0.03125f}, {0.03125f, 0.03125f}, {0.03125f, 1.03125f}, {1.03125f, 1.03125f}};
    for (uint32_t v = 0; v < 4; ++v) {
      PutVertex(out, v, corners[v][0], corners[v][1], colour);
      PutTexCoordFixed(&item, v, uv[v][0], uv[v][1]);
    }
    PutQuadIndices(out.indices, 0);
    primitive->Unlock();
    renderer->PushMatrixConstants(&transform, 1);
    // The button material is shared, so its texture sets are replaced just before each draw and
    // keep this glyph's set afterwards. No other use of the material may come between this line
    // and the draw.
    for (const TextureSet*& set : material->textureSets) set = entry.texture_set;
    renderer->DrawPrimitive(*primitive, material);
  }
  // Reached after a failed lock as well, so the reference from `new` is given back on both paths.
  primitive->Release();
}

// The vertices hold no text colour, which is set as a pixel constant for each draw. One chunk can
// thus be drawn in the effect colour and then again in the text colour, under different matrices.
void DrawWithColour(const CFont* font, CRenderPrimitive* primitive, const Matrix44& matrix, const uint32_t* colour) {
  CRenderer* renderer = GetRenderer();
  if (renderer == nullptr || font->material == nullptr) return;
  renderer->PushMatrixConstants(&matrix, 1);
  CFont::SetDrawColour(font, primitive, colour);
  font->material->Draw(*primitive);
}

}  // namespace

void ForgetFontGlyphTables() {
  // Assigning new tables gives up the vectors' storage, which clear() would keep, and nulls the
  // pointers into it. The array is thread_local, so this reaches the calling thread's tables
  // alone.
  for (FontGlyphTable& table : g_glyph_tables) table = FontGlyphTable();
  g_next_glyph_table = 0;
}

// Here t is not held to 0-1, because the button quad goes up to 1.03125, stored as 2111. The clamp
// guards the 16-bit range, reached near t = 16.
int16_t ButtonTexCoord(float t) {
  const float v = t * 2047.96875f - 0.5f;
  return static_cast<int16_t>(std::clamp(v, -32768.0f, 32767.0f));
}

int16_t GlyphTexCoord(float t) {
  // Uses the whole 16-bit range: t = 0 gives -32768, 0.5 gives 0 and 1 gives 32767. Clamping t
  // first keeps a glyph at the texture's edge from going past it.
  const float v = (std::clamp(t, 0.0f, 1.0f) - 0.5f) * 65535.0f - 0.5f;
  return static_cast<int16_t>(std::clamp(v, -32768.0f, 32767.0f));
}

void PutTexCoordFixed(RenderItem* item, uint32_t vertex, float u, float v) {
  const VertexCursor& c = item->cursors[RenderItem::kTexture0];
  if (!c.address) return;
  const int16_t pair[2] = {ButtonTexCoord(u), ButtonTexCoord(v)};
  std::memcpy(c.address + vertex * c.stride, pair, 4);
}

// ---- Measuring ------------------------------------------------------------------------------------

int32_t CFont::GetTextWidth(const char16_t* text, const CFont* font, bool scaled, int32_t length) {
  if (font == nullptr) return 0;
  const int32_t n = CutLength(text, length);
  GlyphLookup glyphs(font, n);
  int32_t width = 0;
  for (int32_t i = 0; i < n;) {
    if (IsToken(text, i, n)) {
      // A token whose character has no button glyph adds no width, just as DrawGlyphs leaves the
      // pen where it is for it.
      if (CFontManager::FindButtonGlyph(text[i + 1]) != nullptr) width += TokenSize(scaled);
      i += 3;
      continue;
    }
    width += glyphs.Width(text[i], scaled);
    ++i;
  }
  return width;
}

int32_t CFont::GetTextWidthA(const char* text, const CFont* font, bool scaled, int32_t length) {
  const std::u16string wide = Widen(text, length);
  return GetTextWidth(wide.c_str(), font, scaled, static_cast<int32_t>(wide.size()));
}

// Walks the line once, remembering the latest place it may break and the width up to there, and
// falls back to it when the width is exceeded. With glyphs 10 wide and a maximum of 45, "ab cd ef"
// reaches 50 at the d and returns "ab", width 20; the next call skips the blank and returns "cd".
// Callers advance by count + skipped.
void CFont::FindLineBreak(const CFont* font, const char16_t* text, int32_t* count, int32_t* width, int32_t maxWidth,
                          bool scaled, int32_t length, int32_t* skipped) {
  *count = 0;
  *width = 0;
  *skipped = 0;
  if (font == nullptr) return;
  int32_t remaining = CutLength(text, length);
  while (remaining > 0 && IsBlank(text[*skipped])) {
    ++*skipped;
    --remaining;
  }
  const char16_t* line = text + *skipped;
  const bool breakRules = CFontManager::CurrentSettings().fontMode == 1;
  GlyphLookup glyphs(font, remaining);
  int32_t running = 0, lastBreak = 0, widthAtBreak = 0;
  bool previousBlank = true;
  for (int32_t i = 0; i < remaining;) {
    const char16_t c = line[i];
    // The line feed is counted but not measured, so the next call starts after it: "ab" followed
    // by a line feed gives a count of 3 and the width of two characters.
    if (c == u'\n') {
      *count = i + 1;
      *width = running;
      return;
    }
    const bool blank = IsBlank(c);
    // A run of blanks offers one break, before its first blank, so the run is neither measured
    // with the line nor drawn; the next call skips it. In font mode 1 a line may also break before
    // a character that MayStartLine accepts.
    if ((blank && !previousBlank) || (breakRules && !blank && MayStartLine(c))) {
      lastBreak = i;
      widthAtBreak = running;
    }
    previousBlank = blank;
    if (IsToken(line, i, remaining)) {
      running += TokenSize(scaled);
      i += 3;
    } else {
      running += glyphs.Width(c, scaled);
      ++i;
    }
    // lastBreak is 0 until a break is found past the first character. A first word that is too
    // wide therefore runs on to the next break and is returned whole, and the line never comes out
    // empty.
    if (running > maxWidth && lastBreak > 0) {
      *count = lastBreak;
      *width = widthAtBreak;
      return;
    }
  }
  *count = remaining;
  *width = running;
}

void CFont::MeasureText(const CFont* font, const char16_t* text, int32_t* width, int32_t* height, uint32_t flags,
                        int32_t length) {
  // `width` is both input and output, so the maximum has to be read before it is cleared.
  const int32_t maxWidth = *width;
  *width = 0;
  *height = 0;
  if (font == nullptr) return;
  const bool scaled = (flags & text_flag::kUnscaled) == 0;
  const int32_t n = CutLength(text, length);
  const int32_t lineHeight = font->GetLineHeight(scaled);
  if (flags & text_flag::kWordWrap) {
    // The same steps as the word-wrap loop of DrawTextWrapped, so the height found here is the
    // height drawn there. The two loops have to change together.
    for (int32_t at = 0; at < n;) {
      int32_t count = 0, lineWidth = 0, skipped = 0;
      FindLineBreak(font, text + at, &count, &lineWidth, maxWidth, scaled, n - at, &skipped);
      if (count + skipped <= 0) break;
      at += count + skipped;
      *width = std::max(*width, lineWidth);
      *height += lineHeight;
    }
    return;
  }
  if (flags & text_flag::kSingleLine) {
    *height = n == 0 ? 0 : lineHeight;
    *width = GetTextWidth(text, font, scaled, n);
    return;
  }
  *height = lineHeight;
  GlyphLookup glyphs(font, n);
  int32_t lineWidth = 0;
  for (int32_t i = 0; i < n;) {
    // A line feed closes one line and opens another: "ab" with a line feed after it measures two
    // line heights, and an empty text measures one.
    if (text[i] == u'\n') {
      *width = std::max(*width, lineWidth);
      lineWidth = 0;
      *height += lineHeight;
      ++i;
    } else if (IsToken(text, i, n)) {
      lineWidth += TokenSize(scaled);
      i += 3;
    } else {
      lineWidth += glyphs.Width(text[i], scaled);
      ++i;
    }
  }
  *width = std::max(*width, lineWidth);
}

// ---- Drawing --------------------------------------------------------------------------------------

void CFont::SetDrawColour(const CFont* font, CRenderPrimitive* primitive, const uint32_t* colour) {
  CRenderer* renderer = GetRenderer();
  if (renderer == nullptr || font == nullptr || font->material == nullptr || colour == nullptr) return;
  // The object constants go first and the colour after them, so that constant 5 holds this colour
  // when the caller draws.
  renderer->SetObjectConstants(primitive, font->material, 0);
  float values[4];
  ColourFloats(*colour, values);
  platform::GraphicsDevice().SetPixelConstant(5, values);
}

// Builds one quad per character in chunks, then draws the chunks once for each effect offset and
// once for the text. Line feeds take no space here, so splitting into lines is the callers' work.
void CFont::DrawGlyphs(const CFont* font, const char16_t* text, const Matrix44& transform, const uint32_t* colour,
                       uint32_t flags, const uint32_t* effect, int32_t length) {
  CRenderer* renderer = GetRenderer();
  // `effect` must point at a colour even when neither the shadow nor the outline flag is set; with
  // null nothing is drawn.
  if (renderer == nullptr || font == nullptr || text == nullptr || colour == nullptr || effect == nullptr) return;
  const int32_t count = CutLength(text, length);
  if (count == 0) return;
  const bool scaled = (flags & text_flag::kUnscaled) == 0;
  const uint32_t alpha = *colour >> 24;
  // Indexed by glyph channel. The vertex colour carries the text's alpha in the byte where the
  // palette puts that channel and zeros elsewhere: with alpha 0x80, channel 1 gives 0x00008000.
  // The effect passes reuse these vertices, so they carry the text's alpha too.
  const uint32_t masks[4] = {alpha << 16, alpha << 8, alpha, alpha << 24};
  const float line = static_cast<float>(font->GetLineHeight(scaled));
  GlyphLookup glyphs(font, count);

  std::vector<CRenderPrimitive*> chunks;
  float pen = 0.0f;
  for (int32_t first = 0; first < count;) {
    // A chunk never cuts a brace token.
    int32_t end = std::min(count, first + kTextCharactersPerPrimitive);
    if (end < count) {
      // A token that starts one or two characters before the end would be cut, so the chunk ends
      // in front of it. With '{' at 4094 the first chunk holds 4094 characters and the token opens
      // the next one.
      for (int32_t k = std::max(first, end - 2); k < end; ++k)
        if (IsToken(text, k, count)) end = k;
    }
    const uint32_t chars = static_cast<uint32_t>(end - first);
    auto* primitive = new CRenderPrimitive;
    primitive->formatWord = kTextFormat;
    primitive->type = CRenderPrimitive::kTriangleList;
    primitive->SetVertexCount(chars * 4);
    primitive->indexCount = chars * 6;
    RenderItem item;
    if (!primitive->Lock(CRenderPrimitive::kLockNew, &item)) {
      primitive->Release();
      // Chunks built before a failed lock are still drawn, and the underline reaches as far as the
      // pen has come.
      break;
    }
    const TextStreams out(item);
    // Four corners on one point cover no pixels. Characters without a picture still take up such a
    // quad, so that a character's quad number is its offset in the chunk and the index count stays
    // at 6 for each.
    auto emptyQuad = [&](uint32_t q) {
      for (uint32_t v = 0; v < 4; ++v) {
        PutVertex(out, q * 4 + v, 0.0f, 0.0f, masks[0]);
        PutGlyphCoord(out, q * 4 + v, 0.5f, 0.5f);
      }
    };
    for (int32_t i = first; i < end;) {
      const uint32_t q = static_cast<uint32_t>(i - first);
      if (IsToken(text, i, end)) {
        if (const FontGlyph* entry = CFontManager::FindButtonGlyph(text[i + 1])) {
          const float s = static_cast<float>(TokenSize(scaled));
          // Buttons are drawn while the chunk is being built, so they are submitted ahead of the
          // text passes, once, without shadow or outline copies.
          DrawButtonGlyph(*entry, pen, s, line, alpha, transform);
          pen += s;
        }
        for (uint32_t k = 0; k < 3; ++k) {
          emptyQuad(q + k);
          PutQuadIndices(out.indices, q + k);
        }
        i += 3;
        continue;
      }
      PutQuadIndices(out.indices, q);
      GlyphQuad scratch;
      // FindLineBreak counts a closing line feed into its line, so one can arrive here; it gets an
      // empty quad and does not move the pen.
      const GlyphQuad* glyph = text[i] == u'\n' ? nullptr : glyphs.Quad(text[i], &scratch);
      if (glyph == nullptr) {
        emptyQuad(q);
        ++i;
        continue;
      }
      const int32_t s = scaled ? 1 : 0;
      const float fw = static_cast<float>(glyph->advance[s]), fs = static_cast<float>(glyph->shift[s]);
      const uint32_t mask = masks[glyph->channel];
      PutVertex(out, q * 4 + 0, pen + fw, fs, mask);
      PutVertex(out, q * 4 + 1, pen, fs, mask);
      PutVertex(out, q * 4 + 2, pen, line, mask);
      PutVertex(out, q * 4 + 3, pen + fw, line, mask);
      PutGlyphCorners(out, q * 4, *glyph);
      pen += fw;
      ++i;
    }
    primitive->Unlock();
    chunks.push_back(primitive);
    first = end;
  }

  // Passes: the shadow or the outline in the effect colour, then the text.
  auto pass = [&](float dx, float dy, const uint32_t* c) {
    const Matrix44 offset = Translation(dx, dy, 0.0f);
    Matrix44 matrix;
    MatrixMultiply(&matrix, &offset, &transform);
    for (CRenderPrimitive* chunk : chunks) DrawWithColour(font, chunk, matrix, c);
  };
  if (flags & text_flag::kShadow) {
    // The shadow is tested first, so it wins when both flags are set.
    pass(kEffectOffset, kEffectOffset, effect);
  } else if (flags & text_flag::kOutline) {
    pass(-kEffectOffset, 0.0f, effect);
    pass(kEffectOffset, 0.0f, effect);
    pass(0.0f, -kEffectOffset, effect);
    pass(0.0f, kEffectOffset, effect);
  }
  // The text goes last, so that it lies over its shadow or outline.
  for (CRenderPrimitive* chunk : chunks) DrawWithColour(font, chunk, transform, colour);

  if ((flags & text_flag::kUnderline) && CFontManager::LineMaterial() != nullptr) {
    struct Offset {
      float x, y;
    };
    // The offsets go into the vertices here instead of a matrix, so one primitive holds the effect
    // lines and the text's own line.
    std::vector<Offset> quads;
    if (flags & text_flag::kShadow) {
      quads = {{kEffectOffset, kEffectOffset}};
    } else if (flags & text_flag::kOutline) {
      quads = {{-kEffectOffset, 0}, {kEffectOffset, 0}, {0, -kEffectOffset}, {0, kEffectOffset}};
    }
    // The text's own line must stay last: the loop below gives the last quad the text colour and
    // the others the effect colour, and it is drawn over them.
    quads.push_back({0, 0});
    auto* primitive = new CRenderPrimitive;
    primitive->formatWord = kLineFormat;
    primitive->type = CRenderPrimitive::kTriangleList;
    primitive->SetVertexCount(static_cast<uint32_t>(quads.size()) * 4);
    primitive->indexCount = static_cast<uint32_t>(quads.size()) * 6;
    RenderItem item;
    if (primitive->Lock(CRenderPrimitive::kLockNew, &item)) {
      const TextStreams out(item);
      // A bar two units high, a little below the glyphs' middle of the last rows: with a line
      // height of 20 it runs from 1.05 x 20 - 2 = 19 to 21. Its length is the final pen position,
      // buttons included.
      const float top = (1.0f + kUnderlineFactor) * line - 2.0f;
      for (uint32_t q = 0; q < quads.size(); ++q) {
        const uint32_t c = q + 1 == quads.size() ? *colour : *effect;
        const float x0 = quads[q].x, x1 = pen + quads[q].x, y0 = top + quads[q].y, y1 = y0 + 2.0f;
        PutVertex(out, q * 4 + 0, x1, y0, c);
        PutVertex(out, q * 4 + 1, x0, y0, c);
        PutVertex(out, q * 4 + 2, x0, y1, c);
        PutVertex(out, q * 4 + 3, x1, y1, c);
        PutQuadIndices(out.indices, q);
      }
      primitive->Unlock();
      renderer->DrawPrimitive(*primitive, CFontManager::LineMaterial());
    }
    primitive->Release();
  }
  // The chunks are kept up to here because each pass draws them again.
  for (CRenderPrimitive* chunk : chunks) chunk->Release();
}

void CFont::DrawText(const CFont* font, const char16_t* text, float x, float y, const uint32_t* colour,
                     uint32_t flags, const uint32_t* effect, int32_t length) {
  CRenderer* renderer = GetRenderer();
  if (renderer == nullptr || font == nullptr || text == nullptr) return;
  // The view and projection belong to the surrounding frame; both are put back after the text is
  // drawn.
  const Matrix44 savedView = renderer->ViewMatrix44();
  const Matrix44 savedProjection = renderer->ProjectionMatrix44();
  float width = 640.0f, height = 480.0f;
  if (const CRenderSurface* back = renderer->GetBackBuffer()) {
    // Without a back buffer of a real size the 640 x 480 defaults stay, which also keeps the
    // divisions below from meeting a zero.
    if (back->width > 0 && back->height > 0) {
      width = static_cast<float>(back->width);
      height = static_cast<float>(back->height);
    }
  }
  // A pixel projection: text point (px, py) lands on pixel (x + px, y + py)
  // at depth 0.
  const float zn = width / 2.0f, zf = zn + 1.0f;
  Matrix44 projection{};
  projection.m[0] = 1.0f;
  projection.m[5] = -width / height;
  projection.m[10] = zf / (zf - zn);
  projection.m[11] = 1.0f;
  projection.m[14] = -zn * zf / (zf - zn);
  const Matrix44 view = Translation(-width / 2.0f, -height / 2.0f, width / 2.0f);
  renderer->SetProjectionMatrix(projection);
  renderer->SetViewMatrix(view);
  DrawGlyphs(font, text, Translation(x, y, 0.0f), colour, flags, effect, length);
  renderer->SetViewMatrix(savedView);
  renderer->SetProjectionMatrix(savedProjection);
}

void CFont::DrawTextInt(const CFont* font, const char16_t* text, int32_t x, int32_t y, const uint32_t* colour,
                        uint32_t flags, const uint32_t* effect, int32_t length) {
  DrawText(font, text, static_cast<float>(x), static_cast<float>(y), colour, flags, effect, length);
}

void CFont::DrawTextA(const CFont* font, const char* text, int32_t x, int32_t y, const uint32_t* colour,
                      uint32_t flags, const uint32_t* effect, int32_t length) {
  const std::u16string wide = Widen(text, length);
  DrawTextInt(font, wide.c_str(), x, y, colour, flags, effect, static_cast<int32_t>(wide.size()));
}

void CFont::DrawTextTransformedA(const CFont* font, const char* text, const Matrix44& transform,
                                 const uint32_t* colour, uint32_t flags, const uint32_t* effect, int32_t length) {
  const std::u16string wide = Widen(text, length);
  DrawGlyphs(font, wide.c_str(), transform, colour, flags, effect, static_cast<int32_t>(wide.size()));
}

void CFont::DrawLineAligned(const CFont* font, const char16_t* text, float x, float y, int32_t boxWidth,
                            const uint32_t* colour, uint32_t flags, const uint32_t* effect, int32_t length) {
  const bool scaled = (flags & text_flag::kUnscaled) == 0;
  if (flags & text_flag::kAlignRight) {
    // A line wider than the box gives a negative difference and so starts to the left of it. Right
    // alignment wins when both flags are set.
    x += static_cast<float>(boxWidth - GetTextWidth(text, font, scaled, length));
  } else if (flags & text_flag::kAlignCentre) {
    // Halved as an integer so that the line starts on a whole pixel: a box of 101 and a text of 40
    // give 30.
    x += static_cast<float>((boxWidth - GetTextWidth(text, font, scaled, length)) / 2);
  }
  DrawText(font, text, x, y, colour, flags, effect, length);
}

void CFont::DrawTextWrapped(const CFont* font, const char16_t* text, float x, float y, int32_t boxWidth,
                            int32_t boxHeight, const uint32_t* colour, uint32_t flags, const uint32_t* effect,
                            int32_t length) {
  if (font == nullptr || text == nullptr) return;
  const int32_t n = CutLength(text, length);
  const bool scaled = (flags & text_flag::kUnscaled) == 0;
  if (flags & (text_flag::kAlignBottom | text_flag::kAlignMiddle)) {
    // `width` goes in as the box width because MeasureText reads it as the maximum when it wraps.
    // A text taller than the box makes the offset negative and starts above it.
    int32_t width = boxWidth, height = 0;
    MeasureText(font, text, &width, &height, flags, n);
    if (flags & text_flag::kAlignBottom) y += static_cast<float>(boxHeight - height);
    else y += static_cast<float>((boxHeight - height) / 2);
  }
  const float lineHeight = static_cast<float>(font->GetLineHeight(scaled));
  if (flags & text_flag::kSingleLine) {
    DrawLineAligned(font, text, x, y, boxWidth, colour, flags, effect, n);
  } else if (flags & text_flag::kWordWrap) {
    for (int32_t at = 0; at < n;) {
      int32_t count = 0, width = 0, skipped = 0;
      FindLineBreak(font, text + at, &count, &width, boxWidth, scaled, n - at, &skipped);
      // A round that consumed nothing would repeat forever, so the loop ends there.
      if (count + skipped <= 0) break;
      // The count is 0 when just blanks were left; nothing is drawn, but y still moves on by a
      // line, as MeasureText counts it.
      if (count > 0) DrawLineAligned(font, text + at + skipped, x, y, boxWidth, colour, flags, effect, count);
      at += count + skipped;
      y += lineHeight;
    }
  } else {
    int32_t start = 0;
    for (int32_t i = 0; i < n; ++i) {
      if (text[i] != u'\n') continue;
      // An empty line draws nothing but still moves y down. The last line has no line feed to
      // close it and is drawn after the loop.
      if (i > start) DrawLineAligned(font, text + start, x, y, boxWidth, colour, flags, effect, i - start);
      start = i + 1;
      y += lineHeight;
    }
    if (n > start) DrawLineAligned(font, text + start, x, y, boxWidth, colour, flags, effect, n - start);
  }
}

void CFont::DrawTextWrappedInt(const CFont* font, const char16_t* text, int32_t x, int32_t y, int32_t boxWidth,
                               int32_t boxHeight, const uint32_t* colour, uint32_t flags, const uint32_t* effect,
                               int32_t length) {
  DrawTextWrapped(font, text, static_cast<float>(x), static_cast<float>(y), boxWidth, boxHeight, colour, flags,
                  effect, length);
}

void CFont::DrawTextWrappedA(const CFont* font, const char* text, float x, float y, int32_t boxWidth,
                             int32_t boxHeight, const uint32_t* colour, uint32_t flags, const uint32_t* effect,
                             int32_t length) {
  // The widened copy lives until the call returns, and its size replaces the caller's length,
  // which may have been negative or beyond the terminating 0.
  const std::u16string wide = Widen(text, length);
  DrawTextWrapped(font, wide.c_str(), x, y, boxWidth, boxHeight, colour, flags, effect,
                  static_cast<int32_t>(wide.size()));
}
