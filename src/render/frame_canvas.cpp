#include "render/frame_canvas.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "app/legal_screen.h"
#include "render/pixel_font.h"
#include "render/renderer.h"

namespace {
int Pixel(float value) { return static_cast<int>(std::lround(value)); }
}  // namespace

float CFrameCanvas::TextWidth(const char* text) {
  return static_cast<float>(PixelTextWidth(text != nullptr ? text : ""));
}

float CFrameCanvas::LineHeight() { return static_cast<float>(kPixelFontHeight + 1); }

void CFrameCanvas::DrawText(float x, float y, const char* text, uint32_t colour, uint32_t shadow, uint32_t) {
  if (text == nullptr) return;
  const platform::LockedSurface surface = LockDisplaySurface(kFrameSurfaceLockFlags);
  if (surface.pixels == nullptr) return;
  const int width = static_cast<int>(surface.width);
  const int height = static_cast<int>(surface.height);
  const int pitch = static_cast<int>(surface.pitch);
  if (shadow != 0)
    DrawPixelText(surface.pixels, width, height, pitch, Pixel(x) + 1, Pixel(y) + 1, text, shadow);
  DrawPixelText(surface.pixels, width, height, pitch, Pixel(x), Pixel(y), text, colour);
  UnlockDisplaySurface();
}

void CFrameCanvas::FillRect(float x, float y, float width, float height, uint32_t colour) {
  const platform::LockedSurface surface = LockDisplaySurface(kFrameSurfaceLockFlags);
  if (surface.pixels == nullptr) return;
  const int left = std::max(0, Pixel(x));
  const int top = std::max(0, Pixel(y));
  const int right = std::min(static_cast<int>(surface.width), Pixel(x + width));
  const int bottom = std::min(static_cast<int>(surface.height), Pixel(y + height));
  for (int row = top; row < bottom; ++row)
    std::fill(surface.pixels + static_cast<size_t>(row) * surface.pitch + left,
              surface.pixels + static_cast<size_t>(row) * surface.pitch + std::max(left, right), colour);
  UnlockDisplaySurface();
}

CDebugCanvas& GetFrameCanvas() {
  static CFrameCanvas canvas;
  return canvas;
}
