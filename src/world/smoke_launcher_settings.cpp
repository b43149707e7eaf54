// The vehicles' smoke launcher settings: section "[SmokeLauncher]" of
// "tanks.ini".
#include <cmath>
#include <cstdlib>

#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "core/files/file_stream.h"
#include "core/files/ini_reader.h"
#include "world/projectile.h"
#include "world/world_services.h"

SmokeLauncherSettings g_smokeLauncher;

namespace {
// The shortest time base a smoke shell's launch divides by.
constexpr float kShortestDetonation = 0.01f;
}  // namespace

bool ReadSmokeLauncherSettings(const char* file_name) {
  TraceCall("ReadSmokeLauncherSettings");
  CFileStream stream;
  stream.Open(file_name, "rt");
  if (!stream.IsOpen()) {
    stream.Close();
    // The built-in values, never those of the level before.
    g_smokeLauncher = SmokeLauncherSettings{};
    LOG_DEBUG("world", "%s not found: the smoke launcher takes arc %g, detonation %g, delay %g", file_name,
              static_cast<double>(g_smokeLauncher.arc), static_cast<double>(g_smokeLauncher.detonation),
              static_cast<double>(g_smokeLauncher.delay));
    return false;
  }
  struct Key {
    const char* name;
    float* value;
    float fallback;
  };
  const Key keys[] = {{"SMOKE_ARC", &g_smokeLauncher.arc, 120.0f},
                      {"SMOKE_DETONATION", &g_smokeLauncher.detonation, 0.3f},
                      {"SMOKE_DELAY", &g_smokeLauncher.delay, 0.3f}};
  for (const Key& key : keys) {
    // The value is read as a token first, so that a key whose value does
    // not parse is told apart from a missing key.
    char token[64] = {};
    const bool present = IniReadValue(stream, "[SmokeLauncher]", key.name, " = %63s", token) == 1;
    const char* state = "default";
    *key.value = key.fallback;
    if (present) {
      char* end = nullptr;
      const float value = std::strtof(token, &end);
      if (end != token && std::isfinite(value)) {
        *key.value = value;
        state = "read";
      } else {
        LOG_WARN("world", "%s: [SmokeLauncher] %s = \"%s\" is not a number; it takes %g", file_name, key.name, token,
                 static_cast<double>(key.fallback));
        state = "refused";
      }
    }
    LOG_DEBUG("world", "%s: %s = %g (%s)", file_name, key.name, static_cast<double>(*key.value), state);
  }
  stream.Close();
  return true;
}

void ReadWeaponSmokeTuning() { ReadSmokeLauncherSettings("tanks.ini"); }

float SmokeDetonationTime() {
  const float s = g_smokeLauncher.detonation;
  return s > kShortestDetonation ? s : kShortestDetonation;
}
