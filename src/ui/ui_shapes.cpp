/*
 * Reads, copies and draws two widget shapes, a line and a filled box. Each first reads its own
 * geometry and then the common widget fields, and at draw time puts its local points through the
 * world matrix. Lines go to the shared line drawing, while a box builds a four-vertex strip for
 * each draw and uses a material it owns.
 */
#include "ui/ui_shapes.h"

#include <cstring>

#include "core/math/matrix_ops.h"
#include "render/material_kinds.h"
#include "render/render_primitive.h"
#include "render/renderer.h"
#include "render/state_cache.h"
#include "ui/menu_layout_reader.h"
#include "ui/ui_line_drawing.h"

namespace {

bool ReadPoint(CMenuLayoutReader& reader, Vector3* point) {
  return reader.F32(&point->x) && reader.F32(&point->y) && reader.F32(&point->z);
}

Vector3 Transform(const Matrix44& m, float x, float y, float z) {
  return {x * m.m[0] + y * m.m[4] + z * m.m[8] + m.m[12], x * m.m[1] + y * m.m[5] + z * m.m[9] + m.m[13],
          x * m.m[2] + y * m.m[6] + z * m.m[10] + m.m[14]};
}

// Blended by the source alpha (source alpha, inverse source alpha), no
// culling, depth or fog; the colour is the vertices'.
constexpr StatePair kBoxRenderStates[] = {{2, 0}, {6, 0}, {7, 0}, {13, 1}, {14, 0x302}, {15, 0x303}, {20, 0}, {0, 0}};
constexpr StatePair kBoxStageStates[] = {{1, 2}, {2, 1}, {3, 2}, {4, 2}, {5, 1}, {6, 2}, {0, 0}};
constexpr uint32_t kScreenFormat = 0x11u;  // positions in back-buffer pixels, diffuse

}  // namespace

// ---- CUILine -----------------------------------------------------------------------------------

bool CUILine::Read(CMenuLayoutReader& reader, CUIWidget* parent) {
  // The order is the layout's field order; && stops at the first failed read, leaving the earlier
  // fields already changed.
  return ReadPoint(reader, &start) && ReadPoint(reader, &end) && ReadCommon(reader, parent);
}

void CUILine::CopyTo(CUIWidget* target) {
  CUIWidget::CopyTo(target);
  CUILine* line = dynamic_cast<CUILine*>(target);
  // A target of another type gets only the common fields copied by the base.
  if (line == nullptr || line == this) return;
  line->start = start;
  line->end = end;
}

int CUILine::Segments(const Matrix44& world, UILineSegment out[2]) const {
  uint32_t colour = Colour();
  const bool doubled = IsFocused();
  // Focus forces the top byte to full, so 0x40123456 becomes 0xFF123456.
  if (doubled) colour |= 0xFF000000u;
  out[0] = {Transform(world, start.x, start.y, start.z), Transform(world, end.x, end.y, end.z), colour};
  if (!doubled) return 1;
  out[1] = {Transform(world, start.x, start.y + 1.0f, start.z), Transform(world, end.x, end.y + 1.0f, end.z), colour};
  return 2;
}

void CUILine::DrawSelf(CUIDrawContext* context, const Matrix44& world) {
  if (context == nullptr) return;
  UILineSegment segments[2];
  const int count = Segments(world, segments);
  for (int i = 0; i < count; ++i) DrawUILine(context, segments[i].colour, segments[i].from, segments[i].to);
}

// ---- CUIBox ------------------------------------------------------------------------------------

CUIBox::CUIBox() : CUIWidget(kKindBox) {
  if (CRenderer* renderer = GetRenderer())
    material_ = renderer->CreateCustomMaterial(kBoxRenderStates, kBoxStageStates, nullptr, nullptr, nullptr);
}

CUIBox::~CUIBox() {
  if (material_ != nullptr) material_->Release();
  material_ = nullptr;
}

bool CUIBox::Read(CMenuLayoutReader& reader, CUIWidget* parent) {
  return ReadPoint(reader, &size) && ReadCommon(reader, parent);
}

void CUIBox::CopyTo(CUIWidget* target) {
  CUIWidget::CopyTo(target);
  CUIBox* box = dynamic_cast<CUIBox*>(target);
  // The material is not copied: each box releases its own, and a pointer shared without another
  // reference would be released twice.
  if (box != nullptr && box != this) box->size = size;
}

bool CUIBox::Corners(const Matrix44& world, Vector3 out[4]) const {
  // Written as a negated test so that a NaN size is refused as well as zero and negative ones.
  if (!(size.x > 0.0f) || !(size.y > 0.0f)) return false;
  // The box is centred on its origin: a size of 40 by 20 gives corners at x -20 and 20, y -10 and
  // 10.
  const float hx = size.x * 0.5f, hy = size.y * 0.5f;
  out[0] = Transform(world, -hx, -hy, 0.0f);
  out[1] = Transform(world, -hx, hy, 0.0f);
  out[2] = Transform(world, hx, -hy, 0.0f);
  out[3] = Transform(world, hx, hy, 0.0f);
  return true;
}

void CUIBox::DrawSelf(CUIDrawContext* context, const Matrix44& world) {
  CRenderer* renderer = GetRenderer();
  if (context == nullptr || renderer == nullptr || material_ == nullptr) return;
  // Strip order: top-left, bottom-left, top-right, bottom-right.
  Vector3 corners[4];
  if (!Corners(world, corners)) return;
  Matrix44 draw_world = *Mat4Identity();
  draw_world.m[12] = kUILineOffset;
  renderer->PushMatrixConstants(&draw_world, 1);
  auto* primitive = new CRenderPrimitive;
  primitive->formatWord = kScreenFormat;
  primitive->type = CRenderPrimitive::kTriangleStrip;
  primitive->SetVertexCount(4);
  RenderItem item;
  if (primitive->Lock(CRenderPrimitive::kLockNew, &item)) {
    const VertexCursor& position = item.cursors[RenderItem::kPosition];
    const VertexCursor& diffuse = item.cursors[RenderItem::kDiffuse];
    const uint32_t colour = Colour();
    for (uint32_t i = 0; i < 4; ++i) {
      // The transformed z is dropped; only x and y place the box on the screen.
      const float xyzw[4] = {corners[i].x, corners[i].y, 0.0f, 1.0f};
      if (position.address != nullptr)
        std::memcpy(position.address + i * position.stride, xyzw, position.size < 16 ? position.size : 16);
      if (diffuse.address != nullptr) std::memcpy(diffuse.address + i * diffuse.stride, &colour, 4);
    }
    primitive->Unlock();
    renderer->DrawPrimitive(*primitive, material_);
  }
  // Outside the Lock test, so the primitive is released even when locking fails and nothing is
  // drawn.
  primitive->Release();
}
