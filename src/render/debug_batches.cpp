/*
 * Turns queued debug shapes into line or triangle lists and draws them through the renderer. Each
 * Flush hands FlushBatch a small writer that expands one record into vertices; FlushBatch gathers
 * a chunk of them and DrawChunk copies it into a temporary primitive. EndFlush then empties the
 * batch, growing it first if it overflowed. A batch is emptied even when there is no renderer or
 * camera, so shapes never carry over into the next flush.
 */
#include "render/debug_batches.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/math/matrix_ops.h"
#include "render/render_primitive.h"
#include "render/renderer.h"
#include "render/scene_node.h"

namespace {

// Grows a batch that was asked for more than it holds and empties it.
template <typename Record>
void EndFlush(BoundedRecordList<Record>& batch) {
  // Count includes the adds that found no room: 300 adds to a batch of 256 grow it to 512.
  // Allocating drops the records, so this has to come after drawing.
  if (batch.Count() > batch.Capacity()) batch.Allocate(DebugBatchGrownCapacity(batch.Count()));
  batch.Clear();
}

// Writes one chunk of vertices into a fresh position-and-colour primitive
// and draws it.
// With `screen` the positions are screen pixels with a reciprocal w of 1.
void DrawChunk(CRenderer* renderer, const std::vector<DebugVertex>& vertices, CMaterial* material,
               CRenderPrimitive::Type type, bool screen) {
  auto* primitive = new CRenderPrimitive;
  primitive->formatWord = screen ? 0x11 : 0x10;
  primitive->type = type;
  primitive->SetVertexCount(static_cast<uint32_t>(vertices.size()));
  RenderItem item;
  if (primitive->Lock(CRenderPrimitive::kLockNew, &item)) {
    const VertexCursor& position = item.cursors[RenderItem::kPosition];
    const VertexCursor& diffuse = item.cursors[RenderItem::kDiffuse];
    for (size_t v = 0; v < vertices.size(); ++v) {
      const float xyzw[4] = {vertices[v].x, vertices[v].y, vertices[v].z, 1.0f};
      // Each stream has its own address and stride. The size decides how many of the four floats
      // are copied, so it must not exceed 16 bytes; at 12 the w is left out.
      std::memcpy(position.address + v * position.stride, xyzw, position.size);
      std::memcpy(diffuse.address + v * diffuse.stride, &vertices[v].colour, 4);
    }
    primitive->Unlock();
    renderer->DrawPrimitive(*primitive, material);
  }
  // Reached after a failed Lock too, so the primitive made above is given up on both paths.
  primitive->Release();
}

// Draws `count` records in chunks of `chunk`, each record giving
// `per_record` vertices, then grows the batch when it overflowed and empties
// it.
template <typename Record, typename Write>
void FlushBatch(BoundedRecordList<Record>& batch, CMaterial* material, CRenderPrimitive::Type type, uint32_t chunk,
                uint32_t per_record, Write write, bool screen = false) {
  // Only stored records can be read; the full count may be higher after an overflow.
  const uint32_t stored = batch.StoredCount();
  CRenderer* renderer = GetRenderer();
  if (stored > 0 && renderer != nullptr) {
    // World shapes already carry world positions, so no object's matrix may apply to them.
    renderer->PushMatrixConstants(Mat4Identity(), 1);
    std::vector<DebugVertex> vertices;
    vertices.reserve(size_t{std::min(stored, chunk)} * per_record);
    // With a chunk of 512, 1200 stored lines give draws of 512, 512 and 176 lines. The vector
    // keeps its memory between chunks, and the reserve covers the largest one as long as the
    // writer appends per_record vertices.
    for (uint32_t first = 0; first < stored; first += chunk) {
      const uint32_t n = std::min(chunk, stored - first);
      vertices.clear();
      for (uint32_t i = 0; i < n; ++i) write(batch.Records()[first + i], &vertices);
      DrawChunk(renderer, vertices, material, type, screen);
    }
  }
  EndFlush(batch);
}

DebugVertex Vertex(const float* p, uint32_t colour) { return DebugVertex{p[0], p[1], p[2], colour}; }

}  // namespace

// The sum is done in 64 bits, so counts near the top of the range do not wrap. 256 stays 256, 257
// gives 512 and 0 gives 0; the result is capped at 0xFFFFFF00, the largest multiple of 256 that
// fits.
uint32_t DebugBatchGrownCapacity(uint32_t count) {
  const uint64_t rounded = (uint64_t{count} + kDebugBatchGrowth - 1) / kDebugBatchGrowth * kDebugBatchGrowth;
  return static_cast<uint32_t>(
      std::min<uint64_t>(rounded, UINT32_MAX / kDebugBatchGrowth * kDebugBatchGrowth));
}

void DebugLineBatch::Add(const Vector3& a, const Vector3& b, uint32_t colour) {
  Append(DebugSegmentRecord{{a.x, a.y, a.z}, {b.x, b.y, b.z}, colour});
}

void DebugLineBatch::Flush(CMaterial* material) {
  FlushBatch(*this, material, CRenderPrimitive::kLineList, kDebugBatchChunk, 2,
             [](const DebugSegmentRecord& r, std::vector<DebugVertex>* out) {
               out->push_back(Vertex(r.start, r.colour));
               out->push_back(Vertex(r.end, r.colour));
             });
}

void DebugTriangleBatch::Add(const Vector3& a, const Vector3& b, const Vector3& c, uint32_t colour) {
  Append(DebugTriangleRecord{{{a.x, a.y, a.z}, {b.x, b.y, b.z}, {c.x, c.y, c.z}}, colour});
}

void DebugTriangleBatch::Flush(CMaterial* material) {
  FlushBatch(*this, material, CRenderPrimitive::kTriangleList, kDebugBatchChunk, 3,
             [](const DebugTriangleRecord& r, std::vector<DebugVertex>* out) {
               // The corners go out in the order they were added, which keeps the triangle's
               // winding.
               for (const float* corner : r.points) out->push_back(Vertex(corner, r.colour));
             });
}

void DebugScreenLineBatch::Flush(CMaterial* material) {
  FlushBatch(
      *this, material, CRenderPrimitive::kLineList, kDebugBatchChunk, 2,
      [](const DebugScreenLineRecord& r, std::vector<DebugVertex>* out) {
        out->push_back(DebugVertex{r.start_x, r.start_y, 0.0f, r.colour});
        out->push_back(DebugVertex{r.end_x, r.end_y, 0.0f, r.colour});
      },
      true);
}

void DrawDebugLines(DebugScreenLineBatch& lines, CMaterial* material) { lines.Flush(material); }

void DebugCircleBatch::Add(const Vector3& centre, float radius, uint32_t colour) {
  Append(DebugSphereRecord{{centre.x, centre.y, centre.z}, radius, colour});
}

void DebugCircleBatch::Flush(CMaterial* material, const VornObject* camera) {
  if (camera == nullptr) {
    // Nothing to orient the circles by: they are dropped with the frame.
    EndFlush(*this);
    return;
  }
  // These two rows span the circle's plane. Their lengths scale the radius, so the shape is a true
  // circle of that radius only when they are perpendicular and of length 1.
  const float* u = camera->world.Row(1);
  const float* v = camera->world.Row(2);
  // The unit circle's points, k = 0 to 32.
  float cosines[kDebugCircleSegments + 1];
  float sines[kDebugCircleSegments + 1];
  cosines[0] = 1.0f;
  sines[0] = 0.0f;
  for (uint32_t k = 1; k <= kDebugCircleSegments; ++k) {
    const float angle = 2.0f * 3.14159265f * static_cast<float>(k) / static_cast<float>(kDebugCircleSegments);
    cosines[k] = std::cos(angle);
    sines[k] = std::sin(angle);
  }
  // A circle takes 32 segments of two vertices, so a full chunk of 128 circles is 8192 vertices.
  // The cosine and sine tables are worked out once and shared by every circle in the flush.
  FlushBatch(*this, material, CRenderPrimitive::kLineList, kDebugCircleChunk, 2 * kDebugCircleSegments,
             [&](const DebugSphereRecord& r, std::vector<DebugVertex>* out) {
               auto point = [&](uint32_t k) {
                 float p[3];
                 for (int i = 0; i < 3; ++i)
                   p[i] = r.centre[i] + (u[i] * cosines[k] + v[i] * sines[k]) * r.radius;
                 return Vertex(p, r.colour);
               };
               // A line list shares no vertices, so each inner point is written twice, as the end
               // of one segment and the start of the next. Point 32 is a full turn and closes the
               // circle, up to rounding.
               DebugVertex previous = point(0);
               for (uint32_t k = 1; k <= kDebugCircleSegments; ++k) {
                 const DebugVertex next = point(k);
                 out->push_back(previous);
                 out->push_back(next);
                 previous = next;
               }
             });
}
