#pragma once
// The ray probe that fire code, scans and look-at points share: how far a
// soldier can see or shoot from a point in a direction, and a usable point to
// aim at or stand at there. One to four rays of the physics world; nothing
// allocated.
#include <cstdint>

#include "core/math/math_types.h"

// The collision layer of the first ray when `layer14` is set; every other ray
// of the probe uses the sight layer (11).
inline constexpr uint32_t kProbeLayerAlternate = 14;
// Almost every caller reaches this far.
inline constexpr float kProbeLength = 100.0f;

// Probes from `start` along `direction` for `length` and writes the point
// found into `out` (and answers it):
// - unless `keep_vertical`, the direction's vertical part is held within 0 and
//   1 and the point is lifted to at least 1.0 above the ground below it;
// - nothing in the way: start + direction * length;
// - a hit 4.0 or more away (horizontally): just off the surface hit;
// - a nearer hit: the same way 2.0 higher; open there, its end; blocked there
//   too but 2.0 or more away, just off that surface; blocked closer, the way
//   is blocked close by: the first hit at the start's height pushed 0.2 off
//   the surface, and `*clear` (when given) becomes false.
// `*clear` is set true on entry. A probe of no length answers the start.
Vector3& CastRayAlongDirection(const Vector3& start, const Vector3& direction, float length, Vector3& out,
                               bool* clear, bool keep_vertical, bool layer14);
