/*
 * Keeps a pointer to the window host in use and routes close checks and event handling through it,
 * doing nothing when it is null.
 */
#include "platform/graphics/display_window.h"

#include <algorithm>

#include "platform/graphics/gl/gl_host.h"

namespace platform {

namespace {
// Borrowed, never deleted here: it must be reset before the host is destroyed.
GlHost* g_window = nullptr;
constexpr uint32_t kAnswerStepMs = 10;
}  // namespace

void SetDisplayWindow(GlHost* host) { g_window = host; }
GlHost* DisplayWindow() { return g_window; }

bool DisplayCloseRequested() { return g_window != nullptr && g_window->CloseRequested(); }

void KeepDisplayAnswering() {
  if (g_window != nullptr) g_window->PumpEvents();
}

void ApplyGammaRamp(const GammaRamp& ramp, std::vector<uint32_t>* pixels) {
  for (uint32_t& p : *pixels)
    p = (p & 0xFF000000u) | uint32_t{ramp.red[(p >> 16) & 0xFF]} << 16 | uint32_t{ramp.green[(p >> 8) & 0xFF]} << 8 |
        ramp.blue[p & 0xFF];
}

std::vector<uint32_t> DisplayedFrame(const IGraphicsDevice& device) {
  std::vector<uint32_t> pixels = device.CaptureFrame();
  ApplyGammaRamp(device.GetGammaRamp(), &pixels);
  return pixels;
}

// Events are handled before the first wait too, so Sleep(0) still answers the window. Sleep(25)
// waits 10, 10 and 5 ms.
void DisplayAnsweringClock::Sleep(uint32_t ms) {
  KeepDisplayAnswering();
  while (ms > 0) {
    const uint32_t step = std::min(ms, kAnswerStepMs);
    inner_.Sleep(step);
    ms -= step;
    KeepDisplayAnswering();
  }
}

}  // namespace platform
