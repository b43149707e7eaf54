#pragma once
// How a box body lies on flat ground: its lowest corner and how many of its
// eight corners touch the ground.
#include <algorithm>
#include <cmath>

#include "core/math/math_types.h"

struct BoxRest {
  float lowest = 0.0f;  // the lowest corner's height
  int touching = 0;     // corners within `tolerance` of the ground
};

// The corners of a box of half extents (hx, hy, hz) placed by `placed`
// (rows: the box's axes, then its centre) against ground at `ground`.
inline BoxRest RestOfBox(const Matrix44& placed, float hx, float hy, float hz, float ground, float tolerance) {
  BoxRest rest;
  rest.lowest = placed.m[13];
  for (int corner = 0; corner < 8; ++corner) {
    const float x = (corner & 1) != 0 ? hx : -hx, y = (corner & 2) != 0 ? hy : -hy, z = (corner & 4) != 0 ? hz : -hz;
    const float height = x * placed.m[1] + y * placed.m[5] + z * placed.m[9] + placed.m[13];
    rest.lowest = std::min(rest.lowest, height);
    rest.touching += std::fabs(height - ground) < tolerance;
  }
  return rest;
}
