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
uint32_t g_controlled_key = 0;
uint32_t g_commanded_key = 0;

CCore* CoreByKey(uint32_t key) {
  if (key == 0) return nullptr;
  for (int32_t i = 0; i < CCoreRegistry::Count(); ++i) {
    CCore* core = CCoreRegistry::At(i);
    if (core != nullptr && core->GetNameHash() == key) return core;
  }
  return nullptr;
}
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

CCore* HUDControlledCore() { return CoreByKey(g_controlled_key); }
CCore* HUDCommandedCore() { return CoreByKey(g_commanded_key); }

void SetHUDControlledCore(CCore* core) {
  g_controlled_key = core != nullptr ? core->GetNameHash() : 0;
  g_commanded_key = g_controlled_key;
  CHUDController::Get().controlled_unit =
      core != nullptr ? static_cast<CGameObject*>(core->GetHuman()) : nullptr;
}

float AnalogStickComponent(float a, float b) {
  if (a * a < 0.0001f || b * b < 0.0001f) return a;
  const float r = std::sqrt(a * a + b * b);
  auto sign = [](float v) { return v < 0.0f ? -1.0f : 1.0f; };
  const float shaped = a * a > b * b ? sign(a) * r : (a / b) * sign(b) * r;
  return std::clamp(shaped, -1.0f, 1.0f);
}

bool HUDGiveStartView() {
  CCore* first = nullptr;
  for (int32_t i = 0; i < CCoreRegistry::Count() && first == nullptr; ++i) {
    CCore* core = CCoreRegistry::At(i);
    if (core != nullptr && core->control_kind == kCoreControlSoldier && !core->IsNonPlayerSoldier() &&
        core->GetHuman() != nullptr)
      first = core;
  }
  if (first == nullptr) return false;
  SetHUDControlledCore(first);
  CHuman* soldier = first->GetHuman();
  CSoldierCamera& camera = CCameraSystem::Get().soldier;
  camera.SetSoldier(soldier, true);
  camera.SetHeading(CameraObjectHeading(soldier) + kCameraQuarterTurn);
  LOG_INFO(logcat::kApp, "camera: the soldier camera follows %s", first->GetName());
  return true;
}
