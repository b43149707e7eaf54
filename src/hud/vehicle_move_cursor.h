#pragma once
// The HUD's vehicle move cursor as the vehicle orders read it: the point a
// controlled vehicle is sent to, the stick input that steers it and whether
// it is shown. Cleared at each level's end.
#include <cstdint>

#include "core/math/math_types.h"

struct VehicleMoveCursor {
  static constexpr uint32_t kModePlacing = 1;
  Vector3 point{0.0f, 0.0f, 0.0f};
  // The vehicle the marker starts from (its position, kept up each frame).
  Vector3 origin{0.0f, 0.0f, 0.0f};
  float input[2] = {0.0f, 0.0f};
  bool shown = false;
  // 1 while the player places the marker.
  uint32_t mode = 0;
};

VehicleMoveCursor& GetVehicleMoveCursor();
void ResetVehicleMoveCursor();
