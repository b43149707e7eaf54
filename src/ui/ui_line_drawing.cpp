#include "ui/ui_line_drawing.h"

#include "core/math/matrix_ops.h"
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
  CRenderPrimitive primitive;
  primitive.type = CRenderPrimitive::kLineList;
  primitive.vertex_count = 2;
  primitive.stride = sizeof(UILineVertex);
  primitive.vertices = vertices;
  renderer->DrawPrimitive(primitive, UILineMaterial());
}
