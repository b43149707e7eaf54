#pragma once
// What the debug console and the tuning overlay need of the screen: text in
// one font (the renderer's "CONSOLE" font) with a shadow. The renderer
// provides an implementation; tests record the calls.
#include <cstdint>

class CDebugCanvas {
 public:
  virtual ~CDebugCanvas() = default;
  // Width in pixels of the text in the canvas's font.
  virtual float TextWidth(const char* text) = 0;
  // Height of one line: the font's height times its scale.
  virtual float LineHeight() = 0;
  // Draws the text with its top-left corner at (x, y); a shadow colour of 0
  // draws no shadow.
  virtual void DrawText(float x, float y, const char* text, uint32_t colour, uint32_t shadow,
                        uint32_t alignFlags) = 0;
  // Fills a rectangle with an ARGB colour (panels' backgrounds); a canvas
  // that cannot fill draws nothing.
  virtual void FillRect(float /*x*/, float /*y*/, float /*width*/, float /*height*/, uint32_t /*colour*/) {}
};
