#include "ui/ui_line_drawing.h"

#include <cstring>

#include "core/math/matrix_ops.h"
#include "render/render_primitive.h"
#include "render/renderer.h"

namespace {
CMaterial* g_line_material = nullptr;
}  // namespace

CMaterial* UILineMaterial() {
  if (g_line_material != nullptr) return g_line_material;
  CRenderer* renderer = GetRenderer();
  if (renderer == nullptr) return nullptr;
  MaterialDescription description;
  description.name = "LineNoZMtl";
  description.depth_test = false;
  g_line_material = renderer->CreateMaterial(description);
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
  // A line list of two vertices: position and diffuse colour.
  auto* primitive = new CRenderPrimitive;
  primitive->formatWord = 0x10;
  primitive->type = CRenderPrimitive::kLineList;
  primitive->SetVertexCount(2);
  RenderItem item;
  if (primitive->Lock(CRenderPrimitive::kLockNew, &item)) {
    for (int v = 0; v < 2; ++v) {
      const float position[3] = {vertices[v].x, vertices[v].y, vertices[v].z};
      std::memcpy(item.cursors[RenderItem::kPosition].address + v * item.cursors[RenderItem::kPosition].stride,
                  position, sizeof position);
      std::memcpy(item.cursors[RenderItem::kDiffuse].address + v * item.cursors[RenderItem::kDiffuse].stride,
                  &vertices[v].colour, 4);
    }
    primitive->Unlock();
    renderer->DrawPrimitive(*primitive, UILineMaterial());
  }
  primitive->Release();
}
