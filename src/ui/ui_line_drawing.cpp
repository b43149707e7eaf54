#include "ui/ui_line_drawing.h"

#include <cstring>

#include "core/math/matrix_ops.h"
#include "render/render_primitive.h"
#include "render/renderer.h"
#include "render/state_cache.h"
#include "render/state_tables.h"

namespace {
CMaterial* g_line_material = nullptr;

// Blended by the source alpha, no culling, depth test, depth writes or fog;
// the stage passes the vertices' colour and alpha (a material's own stage
// would take a texture's and draw the lines black).
constexpr StatePair kLineRenderStates[] = {{13, 1}, {14, 0x302}, {15, 0x303}, {20, 0},
                                           {2, 0},  {6, 0},      {7, 0},      {0, 0}};
constexpr StatePair kLineStageStates[] = {{1, 2}, {2, 1}, {3, 2}, {4, 2}, {5, 1}, {6, 2}, {0, 0}};
}  // namespace

CMaterial* UILineMaterial() {
  if (g_line_material != nullptr) return g_line_material;
  CRenderer* renderer = GetRenderer();
  if (renderer == nullptr) return nullptr;
  MaterialDescription description;
  description.name = "LineNoZMtl";
  description.depth_test = false;
  g_line_material = renderer->CreateMaterial(description);
  if (g_line_material != nullptr) {
    const StatePair* stages[kStateStages] = {kLineStageStates, nullptr, nullptr, nullptr};
    const StateBlock* block = renderer->FindStateBlock(block_flag::kOwnStates, kLineRenderStates, stages);
    for (const StateBlock*& b : g_line_material->stateBlocks) b = block;
  }
  return g_line_material;
}

void ReleaseUILineMaterial() {
  if (g_line_material != nullptr) g_line_material->Release();
  g_line_material = nullptr;
}

void DrawUILine(CUIDrawContext* context, uint32_t colour, const Vector3& from, const Vector3& to) {
  CRenderer* renderer = GetRenderer();
  if (context == nullptr || renderer == nullptr) return;
  const UILineVertex vertices[2] = {{from.x, from.y, from.z, colour}, {to.x, to.y, to.z, colour}};
  Matrix44 world = *Mat4Identity();
  world.m[12] = kUILineOffset;
  renderer->PushMatrixConstants(&world, 1);
  // A line list of two vertices: position and diffuse colour. The points
  // are back-buffer pixels (the widgets' world transforms give pixels), so
  // they go as screen positions, as the boxes' corners do: through the
  // camera's view and projection they would land off the screen.
  auto* primitive = new CRenderPrimitive;
  primitive->formatWord = kUILineFormat;
  primitive->type = CRenderPrimitive::kLineList;
  primitive->SetVertexCount(2);
  RenderItem item;
  if (primitive->Lock(CRenderPrimitive::kLockNew, &item)) {
    const VertexCursor& position = item.cursors[RenderItem::kPosition];
    const VertexCursor& diffuse = item.cursors[RenderItem::kDiffuse];
    for (int v = 0; v < 2; ++v) {
      const float xyzw[4] = {vertices[v].x, vertices[v].y, 0.0f, 1.0f};
      if (position.address != nullptr)
        std::memcpy(position.address + v * position.stride, xyzw, position.size < 16 ? position.size : 16);
      if (diffuse.address != nullptr)
        std::memcpy(diffuse.address + v * diffuse.stride, &vertices[v].colour, 4);
    }
    primitive->Unlock();
    renderer->DrawPrimitive(*primitive, UILineMaterial());
  }
  primitive->Release();
}
