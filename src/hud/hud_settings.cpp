#include "hud/hud_settings.h"

#include <cmath>

#include "core/debug/log.h"
#include "core/files/file_stream.h"
#include "core/files/ini_reader.h"

namespace {
HUDLayoutSettings g_layout;
bool g_layout_read = false;

void ReadFloat(CFileStream& stream, const char* section, const char* key, float low, float high, float* out) {
  float value = 0.0f;
  if (IniReadValue(stream, section, key, " = %f", &value) > 0 && std::isfinite(value) && value >= low &&
      value <= high)
    *out = value;
}
void ReadInt(CFileStream& stream, const char* section, const char* key, int32_t low, int32_t high, int32_t* out) {
  int value = 0;
  if (IniReadValue(stream, section, key, " = %d", &value) > 0 && value >= low && value <= high) *out = value;
}
}  // namespace

HUDLayoutSettings& HUDLayout() { return g_layout; }

void LoadHUDLayoutSettings() {
  if (g_layout_read) return;
  g_layout_read = true;
  CFileStream stream("ui.ini", "rb");
  if (!stream.IsOpen()) return;
  float x = g_layout.csd_x, y = g_layout.csd_y;
  float point[2] = {0.0f, 0.0f};
  if (IniReadValue(stream, "[HUD_ConextSensitiveDisplay]", "CSDPos", " = %f , %f", &point[0], &point[1]) > 1 &&
      std::isfinite(point[0]) && std::isfinite(point[1]) && point[0] >= 0.0f && point[0] <= 640.0f &&
      point[1] >= 0.0f && point[1] <= 480.0f) {
    x = point[0];
    y = point[1];
  }
  g_layout.csd_x = x;
  g_layout.csd_y = y;
  ReadFloat(stream, "[HUD_ConextSensitiveDisplay]", "CSDIconSize", 0.0f, 512.0f, &g_layout.csd_icon_size);
  ReadInt(stream, "[RoleIndicators]", "RITriHeight", 0, 256, &g_layout.ri_tri_height);
  ReadInt(stream, "[RoleIndicators]", "RITriHalfWidth", 0, 256, &g_layout.ri_tri_half_width);
  ReadInt(stream, "[RoleIndicators]", "RISeparation", 0, 256, &g_layout.ri_separation);
  LOG_INFO(logcat::kApp, "ui.ini: context display at (%.0f, %.0f), icon %.0f", static_cast<double>(g_layout.csd_x),
           static_cast<double>(g_layout.csd_y), static_cast<double>(g_layout.csd_icon_size));
}

void ResetHUDLayoutSettings() {
  g_layout = HUDLayoutSettings();
  g_layout_read = false;
}
