#include "hud/vehicle_move_cursor.h"

VehicleMoveCursor& GetVehicleMoveCursor() {
  static VehicleMoveCursor cursor;
  return cursor;
}

void ResetVehicleMoveCursor() { GetVehicleMoveCursor() = VehicleMoveCursor{}; }
