#pragma once
// A collection of polygons in up to 16 groups, and the look-up of a polygon
// that coincides with a given one. The collection and its owner are the
// caller's.
#include <cstdint>

#include "core/math/math_types.h"
#include "core/math/polygon_tests.h"

inline constexpr int32_t kPolygonCollectionMaxGroups = 16;
inline constexpr int32_t kCollectionPolygonMaxVertices = 32;

// A polygon of the collection: its vertex count (at most 32) and its
// vertices, three floats each, stored one after another.
struct CollectionPolygon {
  int32_t vertexCount;
  const Vector3* vertices;
};

struct PolygonGroup {
  int32_t count;
  const CollectionPolygon* polygons;
};

struct PolygonCollection {
  int32_t groupCount;
  const PolygonGroup* groups[kPolygonCollectionMaxGroups];
};

// True when a polygon of the collection, outside group number skip - 1
// (counting from 0), whose first vertex lies within 15 units of a's first
// vertex, coincides with a (PolygonsCoincide with a first). Records with no
// vertices or more than 32 are passed over.
bool PolygonCollectionContains(const IndexedPolygon* a, const PolygonCollection* collection, int32_t skip);
