#pragma once
// The HUD's vehicle move cursor as the vehicle orders read it: the point a
// controlled vehicle is sent to, the stick input that steers it and whether
// it is shown. Cleared at each level's end.
#include "core/math/math_types.h"

struct VehicleMoveCursor {
  Vector3 point{0.0f, 0.0f, 0.0f};
  float input[2] = {0.0f, 0.0f};
  bool shown = false;
};

VehicleMoveCursor& GetVehicleMoveCursor();
void ResetVehicleMoveCursor();
