#pragma once
// The debug shape batches the debug overlay flushes each frame: lines,
// triangles and circles, each kept for one material. A batch stores a record
// while its count is below its capacity, but counts every add; its flush
// draws the stored records through the renderer in chunks (512 lines or
// triangles, 128 circles a draw) with the identity world matrix, then, when
// more were asked for than it held, grows to the count rounded up to a
// multiple of 256 (a fresh array: the old records are dropped) and empties.
// A frame that overflows a batch so loses its extra records once.
//
// The records are the debug overlay's (render/debug/debug_overlay.h), whose
// queues these batches are; a vertex is a position and a 32-bit colour.
#include <cstdint>

#include "core/math/math_types.h"
#include "render/debug/debug_overlay.h"

class CMaterial;
class VornObject;

struct DebugVertex {
  float x, y, z;
  uint32_t colour;
};
static_assert(sizeof(DebugVertex) == 16);

inline constexpr uint32_t kDebugBatchChunk = 512;
inline constexpr uint32_t kDebugCircleChunk = 128;
inline constexpr uint32_t kDebugCircleSegments = 32;
inline constexpr uint32_t kDebugBatchGrowth = 256;

// The capacity a batch grows to after `count` adds: the count rounded up to
// a multiple of 256.
uint32_t DebugBatchGrownCapacity(uint32_t count);

class DebugLineBatch : public BoundedRecordList<DebugSegmentRecord> {
 public:
  void Add(const Vector3& a, const Vector3& b, uint32_t colour);
  void Flush(CMaterial* material);
};

class DebugTriangleBatch : public BoundedRecordList<DebugTriangleRecord> {
 public:
  void Add(const Vector3& a, const Vector3& b, const Vector3& c, uint32_t colour);
  void Flush(CMaterial* material);
};

// Lines given in screen pixels: drawn as transformed positions (depth 0).
class DebugScreenLineBatch : public BoundedRecordList<DebugScreenLineRecord> {
 public:
  void Flush(CMaterial* material);
};

// The debug overlay's per-frame flush of its screen lines: drawn in batches
// of 512 with the material, then emptied (and regrown when it overflowed).
void DrawDebugLines(DebugScreenLineBatch& lines, CMaterial* material);

class DebugCircleBatch : public BoundedRecordList<DebugSphereRecord> {
 public:
  void Add(const Vector3& centre, float radius, uint32_t colour);
  // Each circle lies in the plane of the second and third rows of the
  // camera's world matrix (none are drawn without a camera).
  void Flush(CMaterial* material, const VornObject* camera);
};
