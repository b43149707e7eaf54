#pragma once
// The debug canvases of the renderer: text in one of the font manager's
// fonts (with a drop shadow when asked) and filled rectangles, for the debug
// console, the tuning overlay and the debug text. A canvas whose font is not
// loaded draws nothing.
#include <cstdint>

#include "core/debug/console_canvas.h"

class CFontCanvas final : public CDebugCanvas {
 public:
  explicit CFontCanvas(uint32_t fontHash) : fontHash_(fontHash) {}
  uint32_t FontHash() const { return fontHash_; }
  float TextWidth(const char* text) override;
  float LineHeight() override;
  void DrawText(float x, float y, const char* text, uint32_t colour, uint32_t shadow,
                uint32_t alignFlags) override;
  void FillRect(float x, float y, float width, float height, uint32_t colour) override;

 private:
  uint32_t fontHash_ = 0;
};

// The canvas of the named font; null while the font manager has no such font.
CDebugCanvas* FindFontCanvas(const char* name);
// The canvas of the "CONSOLE" font (drawing nothing while it is not loaded).
CDebugCanvas& GetFrameCanvas();
