/*
 * Lets callers describe and fill geometry while a geometry buffer holds the memory. A new
 * primitive records only format, type and counts; the first Lock or AllocIndices gets its buffer
 * from the renderer and fails when there is none. Lock then passes to that buffer, which fills the
 * RenderItem whose cursors Put and CopyVertices write through.
 */
#include "render/render_primitive.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "render/geometry_buffer.h"
#include "render/renderer.h"

void RenderItem::Clear() {
  for (VertexCursor& c : cursors) c = VertexCursor{};
}

void RenderItem::Put(int cursor, uint32_t vertex, const void* data, uint32_t bytes) const {
  if (cursor < 0 || cursor >= kCursors) return;
  const VertexCursor& c = cursors[cursor];
  if (c.address == nullptr) return;
  // An attribute size of 0 sets no limit, so all the bytes given are copied.
  std::memcpy(c.address + size_t{vertex} * c.stride, data, c.size != 0 ? std::min(bytes, c.size) : bytes);
}

void RenderItem::CopyVertices(uint32_t vertices, uint32_t indices, RenderItem* destination,
                              const RenderItem* source) {
  for (int c = 0; c < kCursors; ++c) {
    const VertexCursor& to = destination->cursors[c];
    const VertexCursor& from = source->cursors[c];
    // An attribute that either side lacks is skipped, leaving the destination's bytes as they
    // were.
    if (!to.address || !from.address) continue;
    for (uint32_t v = 0; v < vertices; ++v)
      std::memcpy(to.address + size_t{v} * to.stride, from.address + size_t{v} * from.stride, to.size);
  }
  if (indices != 0 && destination->indexBlock && source->indexBlock)
    std::memcpy(destination->indexBlock, source->indexBlock, size_t{indices} * 2);
}

CRenderPrimitive::~CRenderPrimitive() {
  // The buffer is told which primitive lets go of it.
  if (geometry) geometry->Release(this);
  geometry = nullptr;
}

float CRenderPrimitive::PositionScale() const {
  if (!(formatWord & 0x40000u)) return -1.0f;
  // The default packing word 0x50000 gives s = 5 and a scale of 1/32767, so a packed 32767 stands
  // for 1.0.
  const int s = static_cast<int>((packingWord >> 16) & 0xFu);
  return std::ldexp(1.0f, s - 5) / 32767.0f;
}

CRenderPrimitive* CRenderPrimitive::NewUnindexed(Type type, uint32_t format, uint32_t vertices) {
  auto* primitive = new CRenderPrimitive;
  primitive->formatWord = format;
  primitive->type = type;
  primitive->SetVertexCount(vertices);
  primitive->indexCount = 0;
  return primitive;
}

bool CRenderPrimitive::Lock(uint8_t flags, RenderItem* item) {
  if (!geometry) {
    CRenderer* renderer = GetRenderer();
    if (!renderer) return false;
    geometry = renderer->CreateGeometryBuffer();
  }
  return geometry->Lock(this, flags, item);
}

void CRenderPrimitive::Unlock() {
  if (geometry) geometry->Unlock(this);
}

uint16_t* CRenderPrimitive::AllocIndices(uint32_t count) {
  if (!geometry) {
    CRenderer* renderer = GetRenderer();
    if (!renderer) return nullptr;
    geometry = renderer->CreateGeometryBuffer();
  }
  return geometry->AllocIndices(this, count);
}
