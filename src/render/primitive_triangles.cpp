/*
 * Locks a primitive, walks its index list according to its type and appends world-independent
 * corner positions, three per triangle, then unlocks it. The only early returns come before the
 * lock is held, so a successful lock is always paired with the unlock at the end.
 */
#include "render/primitive_triangles.h"

#include "render/geometry_buffer.h"
#include "render/render_primitive.h"

bool CollectPrimitiveTriangles(CRenderPrimitive* primitive, std::vector<Vector3>* corners) {
  if (primitive == nullptr || corners == nullptr) return false;
  const uint32_t type = primitive->type;
  RenderItem item;
  if (!primitive->Lock(0, &item)) return false;
  const uint32_t vertices = primitive->VertexCount();
  // A zero count makes the loops below run no steps, so the null index pointer is never read.
  const uint32_t indices = item.indexBlock != nullptr ? primitive->indexCount : 0;
  const uint16_t* index = item.indexBlock;
  auto corner = [&](uint32_t i) {
    float p[3] = {0, 0, 0};
    if (i < vertices && item.cursors[RenderItem::kPosition].address != nullptr) ReadVertexPosition(item, i, p);
    return Vector3{p[0], p[1], p[2]};
  };
  auto add = [&](uint16_t a, uint16_t b, uint16_t c) {
    if (a == b || b == c || a == c) return;
    corners->push_back(corner(a));
    corners->push_back(corner(b));
    corners->push_back(corner(c));
  };
  if (type == CRenderPrimitive::kTriangleList) {
    // Seven indices give triples at k = 0 and 3; the seventh is dropped.
    for (uint32_t k = 0; k + 2 < indices; k += 3) {
      for (uint32_t j = 0; j < 3; ++j) corners->push_back(corner(index[k + j]));
    }
  } else if (type == CRenderPrimitive::kTriangleStrip) {
    for (uint32_t k = 0; k + 2 < indices; ++k) add(index[k], index[k + 1], index[k + 2]);
  } else if (type == CRenderPrimitive::kTriangleFan) {
    // Five indices give (0,1,2), (0,2,3) and (0,3,4), counted as positions in the index list.
    for (uint32_t k = 1; k + 1 < indices; ++k) add(index[0], index[k], index[k + 1]);
  }
  primitive->Unlock();
  return true;
}
