/*
 * Keeps one CWorldMarker in a function-local static that the functions here share. Init rests it,
 * hands it a model and sets spin, colour and zero alpha; placing then moves it and sets the
 * targets that the per-frame update eases towards. Drawing counts the calls that really drew.
 */
#include "hud/hud_shared_marker.h"

#include "app/level/package_contents.h"
#include "core/debug/log.h"
#include "core/text/crc_string.h"
#include "hud/hud_settings.h"
#include "render/scene_node.h"

namespace {

// The marker grows in from this scale to 1.
constexpr float kPlacedScale = 2.0f;
uint32_t g_draws = 0;

}  // namespace

CWorldMarker& HUDSharedMarker() {
  static CWorldMarker marker;
  return marker;
}

void InitHUDSharedMarker() {
  CWorldMarker& marker = HUDSharedMarker();
  marker.Reset();
  VornObject* model = AttachNamedTemplate(nullptr, CrcStringConst("cursor_amber"), false);
  if (model != nullptr) {
    marker.SetModel(model);
    // Our reference goes only after SetModel has been given the model.
    model->Release();
  } else {
    LOG_WARN(logcat::kApp, "HUD: no \"cursor_amber\" template: the shared marker draws nothing");
  }
  marker.SetSpin(0.0f, 1.0f, 0.0f, HUDSettings.CursorRotSpeed);
  marker.SetAlpha(0.0f);
  // Packed as ARGB: 0x80FF8000 gives red 1.0, green 0.502, blue 0 and alpha 0.502.
  const uint32_t colour = HUDSettings.CursorMeshFgColor;
  marker.colour[0] = static_cast<float>(colour >> 16 & 0xFFu) / 255.0f;
  marker.colour[1] = static_cast<float>(colour >> 8 & 0xFFu) / 255.0f;
  marker.colour[2] = static_cast<float>(colour & 0xFFu) / 255.0f;
  marker.colour[3] = static_cast<float>(colour >> 24) / 255.0f;
}

void PlaceHUDSharedMarker(float x, float y, float z) {
  CWorldMarker& marker = HUDSharedMarker();
  marker.SetPosition(x, y, z);
  // Placing again restarts the scale at 2, while the present alpha is left alone.
  marker.scale = kPlacedScale;
  marker.target_scale = 1.0f;
  marker.target_alpha = 1.0f;
}

void UpdateHUDSharedMarker(float seconds) { HUDSharedMarker().Update(seconds); }

bool DrawHUDSharedMarker() {
  if (!HUDSharedMarker().Draw(0.0f)) return false;
  ++g_draws;
  return true;
}

uint32_t HUDSharedMarkerDraws() { return g_draws; }

void ReleaseHUDSharedMarker() { HUDSharedMarker().Reset(); }
