#pragma once
// The player's precision shot requests: mode 1 passes a new aim of the
// precision cursor on, the other modes fire.
#include <cstdint>

#include "core/math/math_types.h"

struct PrecisionShotRequests {
  uint32_t aims = 0;   // mode 1 requests
  uint32_t shots = 0;  // other modes
  Vector3 last_aim{0.0f, 0.0f, 0.0f};
};

void RequestPrecisionShot(int32_t mode, const Vector3& aim);
const PrecisionShotRequests& PrecisionShotRequestCounts();
