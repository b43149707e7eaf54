#include "app/level/loading_screen.h"

#include <algorithm>

#include "app/legal_screen.h"
#include "core/debug/log.h"
#include "platform/clock/clock.h"
#include "platform/graphics/graphics_device.h"
#include "render/renderer.h"
#include "ui/ui_manager.h"

namespace {

LoadingScreenStatus g_state;
// One row of the scan texture (every row is the same).
uint32_t g_scanRow[kLoadingBarWidth];
// The highest tenth of the way logged since the screen was opened (-1: none).
int32_t g_loggedTenth = -1;

// One log line each time the shown percent reaches a new multiple of 10, up
// to 100: at most 11 lines a load, whatever the loaders report.
void LogProgress(float overallPercent) {
  if (!(overallPercent >= 0.0f)) return;  // also a NaN
  const int32_t tenth = overallPercent >= 100.0f ? 10 : static_cast<int32_t>(overallPercent / 10.0f);
  if (tenth <= g_loggedTenth) return;
  g_loggedTenth = tenth;
  LOG_INFO(logcat::kApp, "loading %d%%", tenth * 10);
}

void FillScanTexture() {
  for (int32_t x = 0; x < kLoadingBarWidth; ++x) {
    g_scanRow[x] = (x == kLoadingScanMarkA || x == kLoadingScanMarkB) ? kLoadingScanMarkColour : kLoadingScanColour;
  }
}

void DrawRow(const platform::LockedSurface& s, int32_t y, int32_t x0, int32_t x1, uint32_t colour) {
  if (y < 0 || static_cast<uint32_t>(y) >= s.height) return;
  x1 = std::min<int32_t>(x1, static_cast<int32_t>(std::min<uint32_t>(s.width, 0x7FFFFFFF)));
  uint32_t* row = s.pixels + static_cast<size_t>(y) * s.pitch;
  for (int32_t x = std::max(x0, 0); x < x1; ++x) row[x] = colour;
}

// The strip under the bar in opaque black (the scan texture modulated by
// black covers the background copy whole), the bar showing the scan
// texture's right end, and the two white lines.
void DrawBar(const platform::LockedSurface& s, int32_t width) {
  if (s.pixels == nullptr) return;
  const int32_t surfaceWidth = static_cast<int32_t>(std::min<uint32_t>(s.width, kLoadingBarWidth));
  const int32_t shown = std::clamp(width, 0, kLoadingBarWidth);
  for (int32_t y = kLoadingBarTop; y < kLoadingBarTop + kLoadingBarHeight; ++y) {
    DrawRow(s, y, 0, kLoadingBarWidth, 0xFF000000u);
    if (static_cast<uint32_t>(y) >= s.height) continue;
    uint32_t* row = s.pixels + static_cast<size_t>(y) * s.pitch;
    for (int32_t x = 0; x < std::min(shown, surfaceWidth); ++x) row[x] = g_scanRow[kLoadingBarWidth - shown + x];
  }
  DrawRow(s, kLoadingBarTop, 0, kLoadingBarWidth, kLoadingLineColour);
  DrawRow(s, kLoadingBarBottom, 0, kLoadingBarWidth, kLoadingLineColour);
}

void DrawOnce() {
  const platform::LockedSurface surface = LockDisplaySurface(kFrameSurfaceLockFlags);
  if (surface.pixels == nullptr) return;
  DrawBar(surface, g_state.barWidth);
  UnlockDisplaySurface();
}

}  // namespace

int32_t LoadingBarWidthFor(float overallPercent) {
  // 40 - trunc(overall x -6.0): 40 + 6 x overall pixels, truncated towards 0.
  float scaled = overallPercent * -6.0f;
  if (scaled != scaled) scaled = 0.0f;  // a NaN percent shows nothing new
  scaled = std::clamp(scaled, -1.0e8f, 1.0e8f);
  return 40 - static_cast<int32_t>(scaled);
}

void OpenLoadingScreen(bool embedded) {
  g_state.embedded = embedded;
  g_state.lastDrawMs = platform::Clock().TickCount();
  g_state.active = true;
  g_state.barWidth = 0;
  g_loggedTenth = -1;
  FillScanTexture();
}

void LoadingScreenUpdate(float toPercent, float fromPercent) {
  if (!g_state.active) return;
  float percent;
  if (fromPercent < 0.0f) {
    percent = g_state.phaseStart + (g_state.phaseEnd - g_state.phaseStart) * toPercent;
  } else if (toPercent < 0.0f) {
    percent = fromPercent;
    g_state.phaseEnd = -1.0f;
  } else {
    g_state.phaseStart = fromPercent;
    g_state.phaseEnd = toPercent;
    percent = fromPercent;
  }
  const float base = g_state.basePercent;
  const float overall = base + (100.0f - base) * percent * 0.01f;
  g_state.overallPercent = overall;
  LogProgress(overall);
  const int32_t candidate = LoadingBarWidthFor(overall);
  if (candidate > g_state.barWidth) g_state.barWidth = candidate;

  if (!g_state.embedded) {
    const uint32_t now = platform::Clock().TickCount();
    if (now - g_state.lastDrawMs < kLoadingRedrawMs) return;
    g_state.lastDrawMs = now;
  }
  CUIManager::Get().SystemEvent(0, 0, 0);
  if (!g_state.active) return;

  DrawOnce();
  if (!g_state.embedded) {
    // The bar goes into both buffers, so it stays on display whichever one the
    // device shows after the present.
    PresentDisplay();
    DrawOnce();
  }
  ++g_state.drawCount;
}

void CloseLoadingScreen() {
  g_state.active = false;
  g_state.basePercent = 0.0f;
}

void SetLoadingScreenBase(float percent) { g_state.basePercent = percent; }

const LoadingScreenStatus& GetLoadingScreenStatus() { return g_state; }
