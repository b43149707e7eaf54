#pragma once
// The ambient wind and its wind sources: the level's wind that gusts and
// turns, and the radial sources that blasts add for a while.
#include <cstdint>

#include "core/math/math_types.h"

class CAmbientWind {
 public:
  // A radial wind source at `position` of `radius` that lasts `seconds` and
  // pushes particles away from its centre.
  static void AddBlastSource(const Vector3& position, float radius, float seconds);
  // Blast sources added since the program started.
  static uint32_t blast_sources;
};
