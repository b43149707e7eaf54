/*
 * Draws debug text and rectangles through canvases that store just a font hash. The hash is looked
 * up again on each text call, so a canvas made before its font loads starts drawing once the font
 * is there. One function hands out canvases by font name, the other a fixed one.
 */
#include "render/frame_canvas.h"

#include <deque>

#include "core/text/crc_string.h"
#include "render/font.h"
#include "render/renderer.h"

float CFontCanvas::TextWidth(const char* text) {
  return static_cast<float>(CFont::GetTextWidthA(text, CFontManager::Find(fontHash_), true, -1));
}

float CFontCanvas::LineHeight() {
  const CFont* font = CFontManager::Find(fontHash_);
  return font != nullptr ? static_cast<float>(font->GetLineHeight(true)) : 0.0f;
}

void CFontCanvas::DrawText(float x, float y, const char* text, uint32_t colour, uint32_t shadow, uint32_t) {
  const CFont* font = CFontManager::Find(fontHash_);
  if (font == nullptr || text == nullptr) return;
  // Left-aligned at the given pixel: the alignment word of the callers is
  // the font system's own default.
  const uint32_t flags = shadow != 0 ? text_flag::kShadow : 0u;
  CFont::DrawTextA(font, text, static_cast<int32_t>(x), static_cast<int32_t>(y), &colour, flags, &shadow, -1);
}

void CFontCanvas::FillRect(float x, float y, float width, float height, uint32_t colour) {
  if (CRenderer* renderer = GetRenderer()) renderer->DrawScreenQuad(x, y, width, height, &colour);
}

CDebugCanvas* FindFontCanvas(const char* name) {
  if (name == nullptr) return nullptr;
  const uint32_t hash = CrcString(0, name);
  if (CFontManager::Find(hash) == nullptr) return nullptr;
  // One canvas a name, kept for the run (callers hold the pointer).
  static std::deque<CFontCanvas> canvases;
  for (CFontCanvas& canvas : canvases)
    if (canvas.FontHash() == hash) return &canvas;
  // A deque does not move its elements when one is added at the end, so pointers handed out
  // earlier stay valid; a vector would break them.
  canvases.emplace_back(hash);
  return &canvases.back();
}

CDebugCanvas& GetFrameCanvas() {
  static CFontCanvas canvas(CrcStringConst("CONSOLE"));
  return canvas;
}
