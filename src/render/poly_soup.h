#pragma once
// The polygon-soup interface of the scene graph: box and segment queries
// against a static set of convex polygons, which hand every polygon their
// search reaches to a callback. VornAABB (aabb_tree.h) implements it.
#include <cstdint>

#include "core/math/math_types.h"
#include "core/math/polygon_list.h"
#include "render/scene_node.h"

class CFileStream;

inline constexpr uint32_t kVornPolySoupType = CrcStringConst("VornPolySoup");

// Query callback: (context, the polygon's first vertex index, its vertex
// count, the vertex array, the vertex stride in bytes (12), extra). 0 ends the
// query; anything else continues it.
using PolySoupCallback = uint32_t (*)(void* context, const uint32_t* indices, int32_t count,
                                      const float* vertices, int32_t stride, uint32_t extra);
// Build progress: kind 0 announces the number of steps in value; kind 1
// (value 0) reports one step done.
using PolySoupProgress = void (*)(int32_t kind, int32_t value);

// The record the two segment callbacks work on.
struct PolySoupHitContext {
  Vector3 start;
  Vector3 end;
  Vector3 normal;
  float parameter;
};
static_assert(sizeof(PolySoupHitContext) == 40);

// The parameter of a segment query that hit nothing, and its normal.
inline constexpr float kPolySoupNoHit = 1.1f;

// Stops the query at the first polygon the context's segment hits, storing
// the hit parameter; returns 1 (go on) while nothing is hit.
uint32_t FirstHitCallback(void* context, const uint32_t* indices, int32_t count, const float* vertices,
                          int32_t stride, uint32_t extra);
// Keeps the nearest hit (a parameter strictly below the context's) with its
// polygon normal; always returns 1.
uint32_t NearestHitCallback(void* context, const uint32_t* indices, int32_t count, const float* vertices,
                            int32_t stride, uint32_t extra);

class VornPolySoup : public VornUnknown {
 public:
  bool IsType(uint32_t typeHash) const override {
    return typeHash == kVornPolySoupType || VornUnknown::IsType(typeHash);
  }
  uint32_t GetType() const override { return kVornPolySoupType; }

  // Builds the soup from a polygon list (which stays its owner's); true when
  // a soup was built.
  virtual bool Build(const PolygonList& list, PolySoupProgress progress) = 0;
  // Reads the soup's file form; false, leaving the soup unchanged, when the
  // file is not a sound one.
  virtual bool Load(CFileStream& stream) = 0;
  // An operation of one argument that the box tree does not use.
  virtual void UnusedOperation(uint32_t /*value*/) {}
  // Writes a text dump and flushes the stream.
  virtual void Dump(CFileStream& stream) = 0;
  // The polygon's leading word, for a pointer to its first vertex index.
  virtual uint32_t GetPolygonWord(const uint32_t* /*firstIndex*/) const { return 0; }
  // Reports the polygons whose branch overlaps the box.
  virtual void QueryBox(const Vector3* boxMin, const Vector3* boxMax, PolySoupCallback callback,
                        void* context) = 0;
  // Reports the polygons whose branch the segment crosses.
  virtual void QuerySegment(const Vector3* start, const Vector3* end, PolySoupCallback callback,
                            void* context, uint32_t extra) = 0;

  // The parameter of the nearest polygon that the segment hits (0 at start,
  // 1 at end) and its normal; 1.1 and (0, 1, 0) when nothing is hit.
  float RayCast(const Vector3* from, const Vector3* to, Vector3* normal, uint32_t flags);
  // The parameter of the first hit the query finds (not necessarily the
  // nearest); 1.1 when nothing is hit.
  float RayHitsAny(const Vector3* from, const Vector3* to, uint32_t flags);
  // The names the engine foundation uses for the same two operations.
  float FindNearestHit(const Vector3* from, const Vector3* to, Vector3* normal, uint32_t extra) {
    return RayCast(from, to, normal, extra);
  }
  float FindFirstHit(const Vector3* from, const Vector3* to, uint32_t extra) {
    return RayHitsAny(from, to, extra);
  }
};
