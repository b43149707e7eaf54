#include "physics/vehicle_weapon_reload.h"

#include <cmath>
#include <cstdlib>

#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "core/files/file_stream.h"
#include "core/files/ini_reader.h"
#include "physics/physics_manager.h"
#include "physics/vehicle.h"
#include "world/core.h"

VehicleWeaponTuning g_vehicleWeaponTuning;

void LoadVehicleWeaponTuning() {
  TraceCall("LoadVehicleWeaponTuning");
  g_vehicleWeaponTuning = VehicleWeaponTuning{};
  CFileStream stream;
  stream.Open("tanks.ini", "rt");
  if (!stream.IsOpen()) {
    stream.Close();
    g_vehicleWeaponTuning.cannon_shot_time = kNoFileShotTime;
    g_vehicleWeaponTuning.smoke_shot_time = kNoFileShotTime;
    return;
  }
  struct Key {
    const char* name;
    float* value;
  };
  const Key keys[] = {{"CANNON_SHOT_TIME", &g_vehicleWeaponTuning.cannon_shot_time},
                      {"SMOKE_SHOT_TIME", &g_vehicleWeaponTuning.smoke_shot_time},
                      {"AIM_DELTA", &g_vehicleWeaponTuning.aim_delta}};
  for (const Key& key : keys) {
    char token[64] = {};
    if (IniReadValue(stream, "[SmokeLauncher]", key.name, " = %63s", token) != 1) continue;
    char* end = nullptr;
    const float value = std::strtof(token, &end);
    if (end == token || !std::isfinite(value)) {
      LOG_WARN(logcat::kPhysics, "tanks.ini: [SmokeLauncher] %s = \"%s\" is not a number; it keeps %g", key.name, token,
               static_cast<double>(*key.value));
      continue;
    }
    *key.value = value;
  }
  stream.Close();
}

bool VehicleWeaponReloaded(const CCore* core, int32_t slot, float now) {
  const auto* vehicle = core != nullptr ? dynamic_cast<const CVehicle*>(core->GetVehicle()) : nullptr;
  if (vehicle == nullptr) return false;
  if (slot == kVehicleMainGun) return now > vehicle->last_cannon_shot + g_vehicleWeaponTuning.cannon_shot_time;
  if (slot == kVehicleSmokeLauncher) return now > vehicle->last_smoke_shot + g_vehicleWeaponTuning.smoke_shot_time;
  return true;
}
