// The grenade cursor's path preview in the 3D scene: the dashed ribbon and
// its white outline, two primitives built for each drawing with the shared
// "GrenadePath" material.
#include <cmath>
#include <cstring>
#include <vector>

#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "core/math/matrix_ops.h"
#include "core/text/crc_string.h"
#include "core/time/clock.h"
#include "input/grenade_path_geometry.h"
#include "input/order_cursors.h"
#include "render/debug_draw.h"
#include "render/material.h"
#include "render/render_primitive.h"
#include "render/renderer.h"
#include "render/state_cache.h"

namespace {
constexpr uint8_t kPathFlags = 0xF0;
constexpr uint32_t kPathFormat = 0x10;  // a world position and a colour
// The render-state description {20, 0}: no fog.
constexpr StatePair kPathRender[] = {{20, 0}, {0, 0}};

// The material every drawing shares until the next change of state.
CMaterial*& PathMaterial() {
  // Handed out by reference, so that MakePathMaterial can fill the one pointer and
  // ReleaseGrenadePathMaterial can clear it.
  static CMaterial* material = nullptr;
  return material;
}

CMaterial* MakePathMaterial(CRenderer& renderer) {
  CMaterial*& material = PathMaterial();
  // Built once and then reused. A failed creation leaves the pointer null, so the next drawing
  // tries again.
  if (material != nullptr) return material;
  MaterialDesc desc;
  MakeDescriptor8(0, &desc, CrcStringConst("GrenadePath"), kPathFlags, 0, nullptr);
  material = renderer.CreateMaterial(desc);
  if (material == nullptr) return nullptr;
  const StatePair* stages[kStateStages] = {kUntexturedColourStage, nullptr, nullptr, nullptr};
  const StateBlock* block = renderer.FindStateBlock(kPathFlags, kPathRender, stages);
  // Each state slot of the material gets the same block, so the path draws alike whichever slot is
  // chosen.
  for (const StateBlock*& b : material->stateBlocks) b = block;
  return material;
}

// Fills a primitive of the vertices and indices; false when it cannot lock.
bool Fill(CRenderPrimitive& primitive, uint32_t type, const std::vector<GrenadePathVertex>& vertices,
          const std::vector<uint16_t>& indices) {
  // Format, type and counts are set before Lock hands out the memory that is filled below.
  primitive.formatWord = kPathFormat;
  primitive.type = type;
  primitive.SetVertexCount(static_cast<uint32_t>(vertices.size()));
  primitive.indexCount = static_cast<uint32_t>(indices.size());
  RenderItem item;
  if (!primitive.Lock(CRenderPrimitive::kLockNew, &item)) return false;
  const VertexCursor& position = item.cursors[RenderItem::kPosition];
  const VertexCursor& diffuse = item.cursors[RenderItem::kDiffuse];
  // Each attribute has its own address and stride, so the copy works whether or not the two are
  // interleaved. 12 bytes are the three position floats and 4 the packed colour.
  for (size_t i = 0; i < vertices.size(); ++i) {
    if (position.address != nullptr) std::memcpy(position.address + i * position.stride, &vertices[i].position, 12);
    if (diffuse.address != nullptr) std::memcpy(diffuse.address + i * diffuse.stride, &vertices[i].colour, 4);
  }
  if (item.indexBlock != nullptr) std::memcpy(item.indexBlock, indices.data(), indices.size() * sizeof(uint16_t));
  primitive.Unlock();
  return true;
}
}  // namespace

// The camera argument is unused, since the path is built in world space.
void CGrenadeCursor::Draw(const VornCamera*) {
  TraceCall("CGrenadeCursor::Draw");
  if (active == 0) return;
  DrawPath(path, path_count);
}

void CGrenadeCursor::DrawPath(const Vector3* points, int32_t count) {
  // Cleared first, so that any early return below reports nothing drawn.
  drawn_vertices = 0;
  drawn_ribbon_indices = 0;
  drawn_outline_indices = 0;
  if (points == nullptr || count < 2) return;
  // The path never holds more than the cursor's capacity.
  if (count > kPathCapacity) count = kPathCapacity;
  CRenderer* renderer = GetRenderer();
  if (renderer == nullptr) return;
  CMaterial* material = MakePathMaterial(*renderer);
  if (material == nullptr) return;
  // Runs from -0.5 up to 1.5 while positions on the path run from 0 to below 1, so the gap enters
  // before the start and leaves past the end. At 7.25 seconds the phase is 0.75.
  const float phase = std::fmod(CClock::GetGameClock().GetTotalSeconds(), 2.0f) - 0.5f;
  // One buffer shared by all calls and rebuilt in each, so DrawPath must stay on a single thread.
  static GrenadePathGeometry geometry;
  BuildGrenadePathGeometry(points, count, start_colour, end_colour, mode == kCursorActive, phase, &geometry);
  auto* ribbon = new CRenderPrimitive;
  auto* outline = new CRenderPrimitive;
  const bool ribbon_ready = Fill(*ribbon, CRenderPrimitive::kTriangleList, geometry.ribbon, geometry.ribbon_indices);
  const bool outline_ready =
      Fill(*outline, CRenderPrimitive::kLineList, geometry.outline, geometry.outline_indices);
  // Both or neither: a ribbon without its outline is not drawn, and the counters then stay 0.
  if (ribbon_ready && outline_ready) {
    // The positions are world positions.
    renderer->PushMatrixConstants(Mat4Identity(), 1);
    renderer->DrawPrimitive(*ribbon, material);
    renderer->DrawPrimitive(*outline, material);
    // A path of 10 points has 14 segments, hence 56 vertices, 84 ribbon indices and 112 outline
    // indices.
    drawn_vertices = static_cast<uint32_t>(geometry.ribbon.size());
    drawn_ribbon_indices = static_cast<uint32_t>(geometry.ribbon_indices.size());
    drawn_outline_indices = static_cast<uint32_t>(geometry.outline_indices.size());
  }
  // Reached whether or not the fills succeeded, so this function's references are dropped on
  // either outcome.
  ribbon->Release();
  outline->Release();
}

// Clearing the pointer makes a second call harmless and lets the next drawing build a new
// material.
void ReleaseGrenadePathMaterial() {
  CMaterial*& material = PathMaterial();
  if (material == nullptr) return;
  material->Release();
  material = nullptr;
}
