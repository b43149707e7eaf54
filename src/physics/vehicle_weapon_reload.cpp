#include "physics/vehicle_weapon_reload.h"

#include "core/debug/stand_in.h"

// Vehicles keep no shot times and "tanks.ini" gives no reload times yet: a
// vehicle weapon counts as reloaded.
bool VehicleWeaponReloaded(const CCore* vehicle, int32_t, float) {
  NoteStandIn("VehicleWeaponReloaded");
  return vehicle != nullptr;
}
