/*
 * Switches the zoomed view by moving the controller's latch, the side elements and the target
 * cursor together, with the analog axis feeding the same setter.
 */
#include "hud/hud_zoom_view.h"

#include <cmath>

#include "core/debug/log.h"
#include "hud/hud_controller.h"
#include "hud/hud_tint.h"
#include "input/order_cursors.h"

namespace {
bool g_zoomed = false;
}  // namespace

void SetHUDZoomedView(bool on, bool latch) {
  CHUDController& hud = CHUDController::Get();
  if (on) {
    // With latch false, a latch set earlier stays until the view is turned off.
    if (latch) hud.zoom_latch = true;
  } else {
    hud.zoom_latch = false;
  }
  SetHUDElementsHidden(on, false);
  CTargetCursor::Get().SetZoomed(on);
  if (g_zoomed != on) LOG_INFO("hud", "zoomed view %s", on ? "on" : "off");
  g_zoomed = on;
}

bool HUDZoomedView() { return g_zoomed; }
void ResetHUDZoomedView() { g_zoomed = false; }

void ApplyZoomAxis(float value) {
  if (!std::isfinite(value)) return;
  if (value > kZoomAxisThreshold) {
    SetHUDZoomedView(true, true);
  } else if (value < -kZoomAxisThreshold) {
    SetHUDZoomedView(false, true);
  }
}
