#pragma once
// Reading vertex positions from locked vertex data. A lock gives the data,
// the bytes from one vertex to the next and the position scale: with a scale
// of 0 or more a position is three signed 16-bit values, each multiplied by
// the scale; with a negative scale it is three floats. Values are
// little-endian.
#include <cstddef>
#include <cstdint>

#include "core/math/math_types.h"

struct LockedVertices {
  const uint8_t* data = nullptr;
  uint32_t stride = 0;
  float position_scale = -1.0f;
  // Vertices the data holds (count x stride bytes, a stride of at least one
  // position); a read past them, or a stride too short, gives the origin.
  uint32_t count = 0;
};

// The position of vertex `index`, read at data + stride x index.
Vector3 ReadVertexPosition(const LockedVertices& lock, uint32_t index);
