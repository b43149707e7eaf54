#pragma once
// Tests of segments and spheres against convex planar polygons given by
// vertex indices into a vertex array: an index list, a count (at least 3), the
// array's base and the byte stride between vertices; a vertex's position is
// the first three floats at base + index * stride. The polygon normal is
// n = (V1 - V0) x (V2 - V0), not normalised; its front is the side n points to.
#include <cstdint>

#include "core/math/math_types.h"

// The most vertices an IndexedPolygon holds.
inline constexpr int kIndexedPolygonMaxVertices = 64;

// A polygon record: indices, count, vertex base and stride in bytes. Readers
// never look past the 64 indices, whatever the count says.
struct IndexedPolygon {
  uint32_t indices[kIndexedPolygonMaxVertices];
  int32_t count;
  const void* vertexBase;
  uint32_t stride;

  void GetCount(int32_t* out) const { *out = count; }
  int32_t SetCount(int32_t value) {
    count = value;
    return count;
  }
};

// True when segment o-e crosses the polygon from its front (running against
// n), with the hit parameter (0 at o, 1 at e) and the unnormalised normal n.
// Refuses polygons whose first corner is sharper than about 5.7 degrees.
// Nothing is written on failure.
bool SegmentHitsPolygon(const Vector4* origin, const Vector4* end, const uint32_t* indices, int count,
                        const void* vertexBase, int stride, float* hitParameter, Vector4* normal);
// As SegmentHitsPolygon, but first refuses a polygon whose first or second
// edge has a squared length below 0.0001, or that has more vertices than an
// IndexedPolygon holds; after a hit, when `previous` is given, refuses the hit
// when PolygonIsNew(previous, hit polygon) is false (the outputs are written
// before that check).
bool SegmentHitsPolygonChecked(const Vector4* origin, const Vector4* end, const uint32_t* indices, int count,
                               const void* vertexBase, int stride, float* hitParameter, Vector4* normal,
                               const IndexedPolygon* previous);
// False when a vertex of a lies within 0.05 on every axis of a vertex of b
// drawn toward b's centroid to 0.952381 of its distance.
bool PolygonIsNew(const IndexedPolygon* a, const IndexedPolygon* b);
// True when both have the same count and every vertex of b has a vertex of a
// within 0.0001 on each axis.
bool PolygonsCoincide(const IndexedPolygon* a, const IndexedPolygon* b);
// True with the contact point when a sphere in front of the polygon, no
// farther than its radius from the plane, reaches the polygon.
bool SphereTouchesPolygon(const Vector4* centre, float radius, const uint32_t* indices, int count,
                          const void* vertexBase, int stride, Vector4* contact);
// The nearest points of segment s0-s1 (the part in front of the polygon) and
// of the polygon; false when s0 lies behind the polygon's plane.
bool SegmentNearestPolygonPoints(const Vector4* s0, const Vector4* s1, const uint32_t* indices, int count,
                                 const void* vertexBase, int stride, Vector4* onSegment, Vector4* onPolygon);
