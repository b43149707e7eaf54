/*
 * Draws a textured rectangle as a menu widget. Reading or copying a widget ends in SetTexture,
 * which looks up the material and settles the size; DrawSelf then brings the quad's size and
 * colour up to date from the widget and passes it to CUIQuad::Draw. That builds a temporary
 * four-vertex primitive, draws it under a pixel projection and restores the renderer's matrices
 * and the material's stage value.
 */
#include "ui/ui_image.h"

#include <cstring>

#include "render/font.h"
#include "render/level_render.h"
#include "render/material.h"
#include "render/render_primitive.h"
#include "render/renderer.h"
#include "ui/menu_layout_reader.h"
#include "ui/ui_text.h"
#include "ui/ui_texture_materials.h"

namespace {

constexpr uint32_t kQuadFormat = 0x1000110;  // position, diffuse, one pair of 16-bit coordinates
constexpr uint32_t kQuadPacking = 0x50001;

}  // namespace

int16_t UITexCoord(float c) { return ButtonTexCoord(c); }

// Corners run top left, top right, bottom right, bottom left, and the index order in Draw relies
// on this. The texture rectangle is left, top, right, bottom, so vertex 2 takes right and bottom.
void CUIQuad::BuildVertices(UIQuadVertex out[4]) const {
  const float corners[4][2] = {{0.0f, 0.0f}, {width, 0.0f}, {width, height}, {0.0f, height}};
  const float left = texture_rect[0], top = texture_rect[1], right = texture_rect[2], bottom = texture_rect[3];
  const float uv[4][2] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
  for (int v = 0; v < 4; ++v)
    out[v] = {corners[v][0], corners[v][1], 0.0f, colour, UITexCoord(uv[v][0]), UITexCoord(uv[v][1])};
}

void CUIQuad::Draw(CUIDrawContext* context, const Matrix44& world) {
  CRenderer* renderer = GetRenderer();
  if (context == nullptr || material == nullptr || renderer == nullptr || material->materials[0] == nullptr) return;
  auto* primitive = new CRenderPrimitive;
  primitive->formatWord = kQuadFormat;
  primitive->type = CRenderPrimitive::kTriangleList;
  primitive->packingWord = kQuadPacking;
  primitive->SetVertexCount(4);
  primitive->indexCount = 6;
  RenderItem item;
  if (primitive->Lock(CRenderPrimitive::kLockNew, &item)) {
    UIQuadVertex vertices[4];
    BuildVertices(vertices);
    const VertexCursor& position = item.cursors[RenderItem::kPosition];
    const VertexCursor& diffuse = item.cursors[RenderItem::kDiffuse];
    const VertexCursor& coordinates = item.cursors[RenderItem::kTexture0];
    for (uint32_t v = 0; v < 4; ++v) {
      const float xyz[3] = {vertices[v].x, vertices[v].y, vertices[v].z};
      // A stream the vertex format lacks has a null address and is skipped. The copy is cut to the
      // stream's element size, so a position of 8 bytes receives only x and y.
      if (position.address != nullptr)
        std::memcpy(position.address + v * position.stride, xyz,
                    position.size < sizeof xyz ? position.size : sizeof xyz);
      if (diffuse.address != nullptr) std::memcpy(diffuse.address + v * diffuse.stride, &vertices[v].colour, 4);
      const int16_t pair[2] = {vertices[v].u, vertices[v].v};
      if (coordinates.address != nullptr) std::memcpy(coordinates.address + v * coordinates.stride, pair, 4);
    }
    if (item.indexBlock != nullptr) {
      // Two triangles share the diagonal from corner 0 to corner 2.
      const uint16_t order[6] = {0, 1, 2, 0, 2, 3};
      for (int k = 0; k < 6; ++k) item.indexBlock[k] = order[k];
    }
    primitive->Unlock();
    // The quad's stage value holds only for its own draw.
    material->saved_stage_value = material->stage_value;
    material->stage_value = stage_value;
    // Layout points are back-buffer pixels under a pixel projection, which
    // the draw puts back as it found it.
    const Matrix44 saved_view = renderer->ViewMatrix44();
    // Both matrices are saved before SetupScreenProjection replaces them, so later draws see the
    // earlier view and projection.
    const Matrix44 saved_projection = renderer->ProjectionMatrix44();
    float screen_width = 0.0f, screen_height = 0.0f;
    UIScreenSize(&screen_width, &screen_height);
    SetupScreenProjection(static_cast<uint32_t>(screen_width), static_cast<uint32_t>(screen_height));
    renderer->PushMatrixConstants(&world, 1);
    renderer->DrawPrimitive(*primitive, material->materials[0]);
    renderer->SetViewMatrix(saved_view);
    renderer->SetProjectionMatrix(saved_projection);
    material->stage_value = material->saved_stage_value;
  }
  // Outside the lock branch, so the primitive is released even when locking failed and nothing was
  // drawn.
  primitive->Release();
}

CUIImage::CUIImage() : CUIWidget(kKindImage), texture_hash(UINoneHash()) { quad_.texture_name = UINoneHash(); }

void CUIImage::SetColour(uint32_t argb) {
  CUIWidget::SetColour(argb);
  quad_.colour = argb;
}

// The quad takes the whole colour back from the widget, which has just merged in the new alpha.
void CUIImage::SetAlpha(uint8_t alpha) {
  CUIWidget::SetAlpha(alpha);
  quad_.colour = Colour();
}

// When the name has no material, the quad keeps its former width and height and DrawSelf draws
// nothing. Unless size_from_widget is set, the widget is resized to the quad, so that flag must be
// settled before this call.
void CUIImage::SetTexture(uint32_t texture_name) {
  texture_hash = texture_name;
  quad_.texture_name = texture_name;
  quad_.material = nullptr;
  has_texture_ = false;
  if (CUITextureMaterial* material = GetUITextureMaterial(texture_name)) {
    quad_.material = material;
    quad_.width = static_cast<float>(material->texture_width);
    quad_.height = static_cast<float>(material->texture_height);
    has_texture_ = true;
  }
  if (size_from_widget == 0) {
    SetWidth(quad_.width);
    SetHeight(quad_.height);
  }
}

bool CUIImage::Read(CMenuLayoutReader& reader, CUIWidget* parent) {
  uint32_t texture = 0;
  if (!reader.String(&texture) || !reader.U8(&screen_scaled) || !reader.U8(&size_from_widget) ||
      !reader.U32(&image_parameter) || !ReadCommon(reader, parent))
    return false;
  // Must follow the reads above: it depends on size_from_widget, and the texture's size has to
  // replace the one ReadCommon gave the widget.
  SetTexture(texture);
  if (has_texture_) quad_.material->Refresh();
  quad_.colour = Colour();
  return true;
}

void CUIImage::CopyTo(CUIWidget* target) {
  CUIWidget::CopyTo(target);
  CUIImage* image = dynamic_cast<CUIImage*>(target);
  if (image == nullptr || image == this) return;
  image->has_texture_ = has_texture_;
  image->screen_scaled = screen_scaled;
  image->size_from_widget = size_from_widget;
  image->image_parameter = image_parameter;
  for (int i = 0; i < 4; ++i) image->quad_.texture_rect[i] = quad_.texture_rect[i];
  // Looks the material up again for the target, after the flags it depends on have been copied.
  image->SetTexture(texture_hash);
  if (image->has_texture_) image->quad_.material->Refresh();
  image->SetColour(Colour());
}

void CUIImage::DrawSelf(CUIDrawContext* context, const Matrix44& world) {
  if (context == nullptr || !has_texture_) return;
  Matrix44 m = world;
  if (screen_scaled != 0) {
    // A quad without area has nothing to stretch.
    if (!(quad_.width > 0.0f) || !(quad_.height > 0.0f)) return;
    float screen_width = 0.0f, screen_height = 0.0f;
    UIScreenSize(&screen_width, &screen_height);
    // The scale stretches the quad to the whole screen: a 640 by 480 quad on a 1280 by 960 screen
    // gets 2 on both axes.
    const float sx = screen_width / quad_.width;
    const float sy = screen_height / quad_.height;
    // Only the x and y axis rows are scaled; the translation stays as the world matrix gave it.
    for (int c = 0; c < 3; ++c) {
      m.m[c] *= sx;
      m.m[4 + c] *= sy;
    }
  }
  if (size_from_widget != 0) {
    quad_.width = GetWidth();
    quad_.height = GetHeight();
  }
  quad_.colour = Colour();
  quad_.Draw(context, m);
}
