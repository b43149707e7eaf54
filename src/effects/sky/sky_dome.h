#pragma once
// The sky dome's geometry: the upper hemisphere as four octants of three
// quadrilateral patches, DomeSize cells a side, in packed vertices (16-bit
// positions and texture coordinates, 32-bit colours) with 16-bit indices.
#include <cstdint>
#include <vector>

#include "effects/sky/sky.h"

struct DomeVertex {
  int16_t position[3] = {0, 0, 0};  // unit direction x 32767, truncated
  int16_t uv[2] = {0, 0};           // t x 2047.96875 - 0.5, truncated
  uint32_t colour = 0;              // bytes B, G, R, A
};

struct DomeGeometry {
  std::vector<DomeVertex> vertices;
  std::vector<uint16_t> indices;
};

// 12 (n + 1)^2 vertices and 72 n^2 indices for n = DomeSize; false (nothing
// built) when n is below 1 or its vertices would not all fit 16-bit indices.
bool BuildDomeGeometry(const DomeSettings& dome, const SkyLight* lights, int light_count, DomeGeometry* out);

// The baked colour of the dome at unit direction d: the ambient plus each
// light of positive range within its chord distance, alpha from the
// luminance times the intensity scale.
uint32_t DomeVertexColour(const DomeSettings& dome, const SkyLight* lights, int light_count, const float d[3]);
