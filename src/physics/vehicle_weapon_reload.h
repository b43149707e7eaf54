#pragma once
// Whether a vehicle's weapon has reloaded since its last shot: the main gun
// and the smoke launcher each wait their reload time ("tanks.ini") after a
// shot before the player's fire order may fire them again.
#include <cstdint>

class CCore;

enum VehicleWeaponSlot : int32_t { kVehicleMainGun = 0, kVehicleSmokeLauncher = 2 };

// The vehicle's core and the weapon slot; `now` the game clock in seconds.
bool VehicleWeaponReloaded(const CCore* vehicle, int32_t slot, float now);
