/*
 * Turns a loose list of clipped corners into an indexed mesh in a single pass. Each triangle is
 * tested against the decal's normal, and the corners of a kept one either reuse a recently written
 * vertex or append a new one. The mesh is emptied first, so null or short input leaves it empty.
 */
#include "effects/impacts/decal_weld.h"

#include <cmath>

#include "core/math/vector3_arith.h"
#include "effects/impacts/effect_math.h"

namespace {

constexpr int32_t kLookBack = 20;
constexpr float kWeldDistanceSquared = 0.00001f;
constexpr float kMinFacing = 0.2f;

}  // namespace

void WeldDecalTriangles(const Vector3* corners, int32_t count, const Vector3& normal, DecalMesh* mesh) {
  mesh->vertexCount = 0;
  mesh->indexCount = 0;
  if (corners == nullptr || count < 3) return;
  for (int32_t t = 0; t + 2 < count; t += 3) {
    // Stop at a triangle boundary when the next one may not fit.
    if (mesh->indexCount + 3 > kDecalWeldIndices || mesh->vertexCount >= kDecalWeldVertices - 2) break;
    const Vector3* tri = corners + t;
    const Vector3 n = vec3::Unit(effect_math::Cross(vec3::Sub(tri[1], tri[0]), vec3::Sub(tri[2], tri[0])));
    // The absolute value lets both windings through. The limit of 0.2 drops triangles tilted more
    // than about 78 degrees from the decal's plane.
    const float facing = vec3::Dot(n, normal);
    // Also drops degenerate triangles and those with non-finite corners.
    if (!(std::fabs(facing) >= kMinFacing)) continue;
    for (int k = 0; k < 3; ++k) {
      const Vector3& c = tri[k];
      int32_t index = -1;
      const int32_t oldest = mesh->vertexCount > kLookBack ? mesh->vertexCount - kLookBack : 0;
      for (int32_t v = mesh->vertexCount - 1; v >= oldest; --v) {
        const Vector3 d = vec3::Sub(mesh->vertices[v], c);
        if (vec3::Dot(d, d) < kWeldDistanceSquared) {
          index = v;
          break;
        }
      }
      if (index < 0) {
        index = mesh->vertexCount++;
        mesh->vertices[index] = c;
      }
      mesh->indices[mesh->indexCount++] = static_cast<uint16_t>(index);
    }
  }
}
