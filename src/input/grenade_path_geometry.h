#pragma once
// The grenade cursor's path preview as geometry: a dashed ribbon that widens
// away from the hand, fades from the start to the end colour, carries a gap
// that sweeps along it every two seconds, and a thin white outline.
#include <cstdint>
#include <vector>

#include "core/math/math_types.h"

struct GrenadePathVertex {
  Vector3 position{0.0f, 0.0f, 0.0f};
  uint32_t colour = 0;  // alpha, red, green, blue from the top byte down
};

struct GrenadePathGeometry {
  // Four vertices a segment; the ribbon and the outline share positions.
  std::vector<GrenadePathVertex> ribbon;
  std::vector<GrenadePathVertex> outline;
  std::vector<uint16_t> ribbon_indices;   // two triangles a segment
  std::vector<uint16_t> outline_indices;  // four lines a segment
};

// The geometry of `count` path points (n + 4 segments: six lead-in pieces
// on the first step, then one a step) with the colours (red, green, blue,
// alpha, 0 to 1) and the pulse phase (game seconds mod 2, minus 0.5). Not
// `active` (held or parked) quarters the ribbon's brightness. Nothing for
// fewer than 2 points.
void BuildGrenadePathGeometry(const Vector3* points, int32_t count, const float start_colour[4],
                              const float end_colour[4], bool active, float phase, GrenadePathGeometry* out);
