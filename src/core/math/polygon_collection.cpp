/*
 * Looks through a grouped set of polygons for one that coincides with a given polygon. A cheap
 * distance test on first vertices comes before the full vertex comparison, and one reusable record
 * presents each stored polygon in the indexed form that comparison takes.
 */
#include "core/math/polygon_collection.h"

#include <cstring>

bool PolygonCollectionContains(const IndexedPolygon* a, const PolygonCollection* collection, int32_t skip) {
  if (!a || !collection || a->count < 1 || !a->vertexBase) return false;
  Vector3 p;
  std::memcpy(&p, static_cast<const uint8_t*>(a->vertexBase) + static_cast<size_t>(a->indices[0]) * a->stride,
              sizeof(p));
  int32_t groups = collection->groupCount;
  if (groups > kPolygonCollectionMaxGroups) groups = kPolygonCollectionMaxGroups;
  IndexedPolygon candidate{};
  // Stored vertices lie back to back, so identity indices with a Vector3 stride fit any record;
  // only count and base change per polygon.
  for (int32_t i = 0; i < kCollectionPolygonMaxVertices; ++i) candidate.indices[i] = static_cast<uint32_t>(i);
  candidate.stride = sizeof(Vector3);
  for (int32_t g = 0; g < groups; ++g) {
    if (g == skip - 1) continue;
    const PolygonGroup* group = collection->groups[g];
    if (!group || !group->polygons) continue;
    for (int32_t r = 0; r < group->count; ++r) {
      const CollectionPolygon& record = group->polygons[r];
      if (record.vertexCount < 1 || record.vertexCount > kCollectionPolygonMaxVertices || !record.vertices)
        continue;
      const Vector3& q = record.vertices[0];
      const float dx = q.x - p.x, dy = q.y - p.y, dz = q.z - p.z;
      // Negated so that a NaN distance is rejected too.
      if (!(dx * dx + dy * dy + dz * dz <= 225.0f)) continue;
      candidate.SetCount(record.vertexCount);
      candidate.vertexBase = record.vertices;
      if (PolygonsCoincide(a, &candidate)) return true;
    }
  }
  return false;
}
