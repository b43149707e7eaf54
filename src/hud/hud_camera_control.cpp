#include "hud/hud_camera_control.h"

#include <algorithm>
#include <cmath>

#include "ai/core_registry.h"
#include "characters/human.h"
#include "cinematics/camera_geometry.h"
#include "cinematics/camera_system.h"
#include "cinematics/camera_tuning.h"
#include "core/debug/log.h"
#include "core/files/file_stream.h"
#include "core/files/ini_reader.h"
#include "hud/hud_services.h"
#include "world/core.h"

namespace {
HUDCameraSettingsRecord g_settings;
bool g_settings_read = false;
HUDZoomBytes g_zoom;
}  // namespace

const HUDCameraSettingsRecord& HUDCameraSettings() { return g_settings; }

void LoadHUDCameraSettings() {
  if (g_settings_read) return;
  g_settings_read = true;
  CFileStream stream("ui.ini", "rb");
  if (!stream.IsOpen()) {
    LOG_INFO(logcat::kApp, "ui.ini: not found, camera zoom %.2f and zoom turn speed %.2f kept",
             static_cast<double>(g_settings.camera_zoom), static_cast<double>(g_settings.zoom_rot_speed));
    return;
  }
  float value = 0.0f;
  if (IniReadValue(stream, "[Misc]", "CameraZoom", " = %f", &value) > 0 && std::isfinite(value) &&
      value > 0.0f)
    g_settings.camera_zoom = value;
  if (IniReadValue(stream, "[Misc]", "ZoomRotSpeed", " = %f", &value) > 0 && std::isfinite(value))
    g_settings.zoom_rot_speed = value;
  LOG_INFO(logcat::kApp, "ui.ini: camera zoom %.2f, zoom turn speed %.2f",
           static_cast<double>(g_settings.camera_zoom), static_cast<double>(g_settings.zoom_rot_speed));
}

void ResetHUDCameraSettings() {
  g_settings = HUDCameraSettingsRecord();
  g_settings_read = false;
}

HUDZoomBytes& HUDZoom() { return g_zoom; }

CCore* HUDControlledCore() { return CHUDController::Get().ControlledUnit(); }
// The unit the player commands is the one he controls.
CCore* HUDCommandedCore() { return CHUDController::Get().ControlledUnit(); }

float AnalogStickComponent(float a, float b) {
  if (a * a < 0.0001f || b * b < 0.0001f) return a;
  const float r = std::sqrt(a * a + b * b);
  auto sign = [](float v) { return v < 0.0f ? -1.0f : 1.0f; };
  const float shaped = a * a > b * b ? sign(a) * r : (a / b) * sign(b) * r;
  return std::clamp(shaped, -1.0f, 1.0f);
}
