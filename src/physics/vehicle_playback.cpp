#include "physics/vehicle_playback.h"

#include "core/debug/stand_in.h"

bool StartVehiclePlayback(uint32_t, const char*, bool) {
  // No recorded-drive player yet: nothing plays, and the caller's watch sees
  // the vehicle stand still.
  NoteStandIn("StartVehiclePlayback");
  return false;
}
