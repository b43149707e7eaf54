#pragma once
// The vehicles' weapon tuning ("[SmokeLauncher]" of "tanks.ini") and
// whether a vehicle's weapon has reloaded since its last shot: the main gun
// and the smoke launcher each wait their shot time after a shot before the
// player's fire order may fire them again.
#include <cstdint>

class CCore;

enum VehicleWeaponSlot : int32_t { kVehicleMainGun = 0, kVehicleSmokeLauncher = 2 };

struct VehicleWeaponTuning {
  // Least game-clock seconds between two main-gun / smoke orders.
  float cannon_shot_time = 2.0f;
  float smoke_shot_time = 5.0f;
  // The turret's aim tolerance (rad).
  float aim_delta = 0.1f;
};
extern VehicleWeaponTuning g_vehicleWeaponTuning;
// The shot times without a "tanks.ini".
inline constexpr float kNoFileShotTime = -100.0f;

// The vehicle's core and the weapon slot; `now` the game clock in seconds.
// False for a core without a vehicle.
bool VehicleWeaponReloaded(const CCore* vehicle, int32_t slot, float now);
