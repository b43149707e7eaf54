#pragma once
// The projectile manager's throw preview (the grenade cursor's flight).
#include <cstdint>

#include "core/math/math_types.h"

class CCore;

// A thrown projectile's flight from the thrower's hand, without entering
// the world: point 0 at the release point (the frame's origin plus the
// release offset turned by its rows), one point a time step until the
// flight ends or `capacity` - 1 points are kept; the entry after the last
// holds the final velocity. 0, nothing written, for kind 0, capacity below 2
// or no output.
int32_t SimulateThrow(const Matrix44& frame, const CCore* thrower, int32_t kind, int32_t release_side,
                      const Vector3& velocity, float step, int32_t capacity, Vector3* points, bool preview,
                      bool forced_release, uint8_t* standard_release);
