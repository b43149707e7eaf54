/*
 * Draws a debug outline of the title-safe area, switched by a console command. The command only
 * sets a flag; the draw call tests it, works out the rectangle once from the renderer's screen
 * size and reuses it from then on.
 */
#include "hud/safe_area_frame.h"

#include <cmath>

#include "core/debug/console.h"
#include "core/debug/log.h"
#include "render/debug_draw.h"
#include "render/renderer.h"

namespace {
// Just under 0.075, so a product meant to be whole does not land above it before ceil: 640 gives
// 47.99999 and so 48.
constexpr float kMargin = 0.07499999f;

uint8_t g_shown = 0;
bool g_computed = false;
SafeAreaRect g_rect;

void SafeAreaCommand(CConsole& console, uint32_t) {
  bool on = false;
  // A missing or unreadable argument leaves the flag unchanged.
  if (!console.GetArgBool(1, on)) {
    console.Print("usage: HUD.SafeArea on|off");
    return;
  }
  SetSafeAreaFrameShown(on);
  LOG_INFO(logcat::kHUD, "HUD: safe-area frame %s", on ? "on" : "off");
}

// The constant exists for its initialiser, which registers the command during static
// initialisation.
const bool g_safe_area_command_registered = [] {
  CConsole::RegisterCommand("HUD.SafeArea", "shows the title-safe frame: HUD.SafeArea on|off", CConsole::Get(),
                            &SafeAreaCommand);
  return true;
}();
}  // namespace

// For 640 by 480 this gives 48, 36, 592 and 444.
SafeAreaRect ComputeSafeArea(float width, float height) {
  SafeAreaRect rect;
  rect.left = std::ceil(kMargin * width);
  rect.top = std::ceil(kMargin * height);
  rect.right = std::floor((1.0f - kMargin) * width);
  rect.bottom = std::floor((1.0f - kMargin) * height);
  return rect;
}

bool IsSafeAreaFrameShown() { return g_shown != 0; }
void SetSafeAreaFrameShown(bool shown) { g_shown = shown ? 1 : 0; }
SafeAreaRect DrawnSafeArea() { return g_rect; }

bool DrawSafeAreaFrame(const VornCamera* target) {
  if (g_shown == 0) return false;
  const CRenderer* renderer = GetRenderer();
  if (renderer == nullptr) return false;
  // Reached only with a renderer, so no rectangle is fixed before a screen size can be read.
  if (!g_computed) {
    g_rect = ComputeSafeArea(static_cast<float>(renderer->ScreenWidth()), static_cast<float>(renderer->ScreenHeight()));
    g_computed = true;
    LOG_INFO(logcat::kHUD, "HUD: safe-area frame (%.0f, %.0f) to (%.0f, %.0f)", static_cast<double>(g_rect.left),
             static_cast<double>(g_rect.top), static_cast<double>(g_rect.right), static_cast<double>(g_rect.bottom));
  }
  DebugRect rect;
  rect.left = g_rect.left;
  rect.top = g_rect.top;
  rect.right = g_rect.right;
  rect.bottom = g_rect.bottom;
  CDebugDraw::ScreenRectOutline(rect, target, kSafeAreaColour, -1.0f);
  return true;
}
