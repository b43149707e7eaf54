/*
 * Reads the weapon shot times and aim tolerance into one shared global, and answers whether a
 * weapon may fire again by comparing the clock with the vehicle's last shot plus that weapon's
 * time. Until the load has run, queries use the struct's built-in values.
 */
#include "physics/vehicle_weapon_reload.h"

#include "core/debug/call_trace.h"
#include "core/files/file_stream.h"
#include "physics/physics_manager.h"
#include "physics/vehicle.h"
#include "physics/vehicle_drive_tuning.h"
#include "world/core.h"

VehicleWeaponTuning g_vehicleWeaponTuning;

void LoadVehicleWeaponTuning() {
  TraceCall("LoadVehicleWeaponTuning");
  g_vehicleWeaponTuning = VehicleWeaponTuning{};
  CFileStream stream;
  stream.Open("tanks.ini", "rt");
  if (!stream.IsOpen()) {
    stream.Close();
    // At -100 the wait always counts as over: a shot at 50 gives 50 - 100 = -50.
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
  for (const Key& key : keys) ReadTuningFloat(stream, "tanks.ini", "[SmokeLauncher]", key.name, key.value);
  stream.Close();
}

bool VehicleWeaponReloaded(const CCore* core, int32_t slot, float now) {
  const auto* vehicle = core != nullptr ? dynamic_cast<const CVehicle*>(core->GetVehicle()) : nullptr;
  if (vehicle == nullptr) return false;
  // Strictly later: after a shot at 10 with 2 seconds to wait, 12 still fails.
  if (slot == kVehicleMainGun) return now > vehicle->last_cannon_shot + g_vehicleWeaponTuning.cannon_shot_time;
  if (slot == kVehicleSmokeLauncher) return now > vehicle->last_smoke_shot + g_vehicleWeaponTuning.smoke_shot_time;
  return true;
}
