#pragma once
// The projectile manager's throw preview (the grenade cursor's flight).
#include <cstdint>

#include "core/math/math_types.h"

class CCore;

// A thrown projectile's flight from the thrower's hand, without entering
// the world (CProjectile::PredictTrajectory: a ghost of the kind, gravity
// -9.82, a 5 s fuse, stepped by the projectile's own update): point 0 at the
// release point (the frame's origin plus the release offset turned by its
// rows, backed off by 0.05 of the velocity), one point a time step until the
// ghost hits or its fuse runs out, at most `capacity` - 1 points; the entry
// after the last holds the final velocity. `standard_release` is cleared
// when the slow underhand release point was used. 0, nothing written, for
// kind 0, a capacity below 2, no output, a non-finite velocity or no time
// step.
int32_t SimulateThrow(const Matrix44& frame, const CCore* thrower, int32_t kind, int32_t release_side,
                      const Vector3& velocity, float step, int32_t capacity, Vector3* points, bool preview,
                      bool forced_release, uint8_t* standard_release);
