#pragma once
// The debug canvas of the renderer: text drawn straight into the frame
// surface in the pixel font (with its shadow one pixel down and right), for
// the debug console and the tuning overlay.
#include "core/debug/console_canvas.h"

class CFrameCanvas final : public CDebugCanvas {
 public:
  float TextWidth(const char* text) override;
  float LineHeight() override;
  void DrawText(float x, float y, const char* text, uint32_t colour, uint32_t shadow,
                uint32_t alignFlags) override;
  void FillRect(float x, float y, float width, float height, uint32_t colour) override;
};

// The renderer's canvas.
CDebugCanvas& GetFrameCanvas();
