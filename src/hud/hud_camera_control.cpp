/*
 * Gives the cameras the HUD's controlled unit and one shared set of zoom bytes, and reshapes one
 * stick axis by the reading of the other.
 */
#include "hud/hud_camera_control.h"

#include <algorithm>
#include <cmath>

#include "ai/core_registry.h"
#include "characters/human.h"
#include "cinematics/camera_geometry.h"
#include "cinematics/camera_system.h"
#include "cinematics/camera_tuning.h"
#include "hud/hud_services.h"
#include "world/core.h"

namespace {
HUDZoomBytes g_zoom;
}  // namespace

HUDZoomBytes& HUDZoom() { return g_zoom; }

CCore* HUDControlledCore() { return CHUDController::Get().ControlledUnit(); }
// The unit the player commands is the one he controls.
CCore* HUDCommandedCore() { return CHUDController::Get().ControlledUnit(); }

float AnalogStickComponent(float a, float b) {
  // This also keeps a zero b out of the division below.
  if (a * a < 0.0001f || b * b < 0.0001f) return a;
  const float r = std::sqrt(a * a + b * b);
  auto sign = [](float v) { return v < 0.0f ? -1.0f : 1.0f; };
  // With a = 0.6 and b = 0.8, r is 1 and the result 0.75; with the two exchanged it is 1.
  const float shaped = a * a > b * b ? sign(a) * r : (a / b) * sign(b) * r;
  return std::clamp(shaped, -1.0f, 1.0f);
}
