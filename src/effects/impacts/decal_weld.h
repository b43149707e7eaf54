#pragma once
// Welds the clipped triangles of a decal's projection into one small mesh:
// triangles that run almost along the projection are dropped, corners close
// to one of the last vertices written are shared.
#include <cstdint>

#include "core/math/math_types.h"

inline constexpr int32_t kDecalWeldVertices = 288;
inline constexpr int32_t kDecalWeldIndices = 384;

struct DecalMesh {
  Vector3 vertices[kDecalWeldVertices];
  uint16_t indices[kDecalWeldIndices];
  int32_t vertexCount = 0;
  int32_t indexCount = 0;
};

// `corners` holds `count` corners, three a triangle (a trailing part
// triangle is ignored); `normal` is the decal's unit normal.
void WeldDecalTriangles(const Vector3* corners, int32_t count, const Vector3& normal, DecalMesh* mesh);
