/*
 * Answers segment queries by passing a callback and a fresh hit record to the soup's own
 * QuerySegment, and prepares polygon lists. Preparation checks the whole index stream before it
 * changes anything, then merges vertices and renumbers indices, and last picks each polygon's
 * starting corner. A record in the stream is one leading word followed by vertex indices, and its
 * size counts that word too.
 */
#include "render/poly_soup_queries.h"

#include <algorithm>
#include <cmath>

#include "core/debug/log.h"
#include "core/math/fpu_control.h"
#include "core/math/scratch_allocator.h"
#include "core/math/scratch_array.h"
#include "core/math/vertex_weld.h"
#include "render/poly_soup.h"

namespace {

// These values are the answer when no hit is stored; 1.1 lies past the segment's end at 1, so a
// hit on the segment is always nearer.
PolySoupHitContext MakeHitContext(const Vector3* from, const Vector3* to) {
  return PolySoupHitContext{*from, *to, Vector3{0.0f, 1.0f, 0.0f}, kPolySoupNoHit};
}

}  // namespace

float VornPolySoup::RayCast(const Vector3* from, const Vector3* to, Vector3* normal, uint32_t flags) {
  PolySoupHitContext hit = MakeHitContext(from, to);
  QuerySegment(from, to, NearestHitCallback, &hit, flags);
  if (normal) *normal = hit.normal;
  return hit.parameter;
}

float VornPolySoup::RayHitsAny(const Vector3* from, const Vector3* to, uint32_t flags) {
  PolySoupHitContext hit = MakeHitContext(from, to);
  QuerySegment(from, to, FirstHitCallback, &hit, flags);
  return hit.parameter;
}

int32_t BuildPolySoup(PolygonList* list) {
  const int32_t polygons = list->sizes.Count();
  const int32_t indexCount = list->indices.Count();
  const int32_t vertexCount = list->vertices.Count();
  // 64 bits wide so that at + size cannot overflow before it is compared with the index count.
  int64_t at = 0;
  for (int32_t p = 0; p < polygons; ++p) {
    const int32_t size = list->sizes[p];
    if (size < 1 || at + size > indexCount) {
      LOG_WARN(logcat::kCore, "polygon soup: polygon %d runs past the index stream", p);
      return -1;
    }
    // Starts at 1 because the word at 0 is no vertex index.
    for (int32_t k = 1; k < size; ++k) {
      if (list->indices[static_cast<int32_t>(at) + k] >= static_cast<uint32_t>(vertexCount)) {
        LOG_WARN(logcat::kCore, "polygon soup: polygon %d names a vertex that does not exist", p);
        return -1;
      }
    }
    at += size;
  }
  // Without vertices any index would have failed above, so the polygons left have no corners and
  // there is nothing to merge.
  if (vertexCount == 0) return polygons;

  CScratchArray<int32_t> remap(&ScratchStack());
  if (!remap.SetSize(vertexCount)) return -1;
  const uint32_t previous = SetFpuPrecision(kFpuPrecision53);
  const int32_t merged =
      DedupeVertices(&list->vertices[0].x, 3, vertexCount, remap.Data(), 0, 0.001f, nullptr, 0, 0);
  LoadFpuControlWord(previous);
  if (merged <= 0) return -1;
  list->vertices.SetCount(merged);

  at = 0;
  // The indices still use the old numbering until this walk sends each one through the remap
  // table.
  for (int32_t p = 0; p < polygons; ++p) {
    const int32_t size = list->sizes[p];
    for (int32_t k = 1; k < size; ++k) {
      uint32_t& index = list->indices[static_cast<int32_t>(at) + k];
      index = static_cast<uint32_t>(remap[static_cast<int32_t>(index)]);
    }
    at += size;
  }
  remap.Release();
  return polygons;
}

namespace {

float SquaredLength(const Vector3& v) { return v.x * v.x + v.y * v.y + v.z * v.z; }

Vector3 Unit(const Vector3& v) {
  const float length = std::sqrt(SquaredLength(v));
  return length > 0.0f ? Vector3{v.x / length, v.y / length, v.z / length} : Vector3{0.0f, 0.0f, 0.0f};
}

// True when the corner at `i` of the polygon's corners is a sound start: both
// edges leaving it long enough and far enough apart in direction.
bool IsSoundCorner(const PolygonList& list, const uint32_t* corners, int32_t n, int32_t i) {
  // With one or two corners the wrap-around comes back to a and makes a zero edge, so such
  // polygons never have a sound corner.
  const Vector3& a = list.vertices[static_cast<int32_t>(corners[i])];
  const Vector3& b = list.vertices[static_cast<int32_t>(corners[(i + 1) % n])];
  const Vector3& c = list.vertices[static_cast<int32_t>(corners[(i + 2) % n])];
  const Vector3 e1{b.x - a.x, b.y - a.y, b.z - a.z};
  const Vector3 e2{c.x - a.x, c.y - a.y, c.z - a.z};
  // Written as negations so that a NaN length is refused as well.
  if (!(SquaredLength(e1) > 1e-8f) || !(SquaredLength(e2) > 1e-8f)) return false;
  const Vector3 u = Unit(e1), v = Unit(e2);
  const Vector3 cross{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
  return SquaredLength(cross) > 0.01f;
}

}  // namespace

int32_t PolygonListMergeAndOrder(PolygonList* list) {
  const int32_t polygons = BuildPolySoup(list);
  if (polygons < 0) return polygons;
  int32_t at = 0;
  for (int32_t p = 0; p < polygons; ++p) {
    const int32_t size = list->sizes[p];
    const int32_t n = size - 1;
    const int32_t first = at + 1;
    at += size;
    if (n < 1) continue;
    uint32_t* corners = &list->indices[first];
    for (int32_t i = 0; i < n; ++i) {
      if (!IsSoundCorner(*list, corners, n, i)) continue;
      // Rotating keeps the cyclic order, and with it the winding: corners 7 8 9 4 with i = 1
      // become 8 9 4 7.
      if (i != 0) std::rotate(corners, corners + i, corners + n);
      break;
    }
  }
  return polygons;
}
