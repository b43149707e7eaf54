#pragma once
// Kind 2: one texture drawn as a coloured, textured rectangle (backgrounds,
// frames, icons, highlight bars and the keys of the on-screen keyboard).
#include <cstdint>

#include "ui/ui_widget.h"

class CUITextureMaterial;

// 16-bit texture coordinate of the UI quads: trunc(c x 2047.96875 - 0.5).
int16_t UITexCoord(float c);

// One corner of a UI quad as it is drawn.
struct UIQuadVertex {
  float x, y, z;
  uint32_t colour;
  int16_t u, v;
};

// The textured rectangle an image draws.
struct CUIQuad {
  // The four corners in drawing order: (0, 0), (width, 0), (width, height),
  // (0, height) with the texture rectangle's corners.
  void BuildVertices(UIQuadVertex out[4]) const;
  // Draws the rectangle (0, 0)-(width, height) in the space of `world`
  // with the first material; nothing without a context or a material.
  void Draw(CUIDrawContext* context, const Matrix44& world);

  CUITextureMaterial* material = nullptr;  // the cache's; not owned
  uint32_t texture_name = 0;
  float width = 0.0f;
  float height = 0.0f;
  // left u, top v, right u, bottom v
  float texture_rect[4] = {0.0f, 0.0f, 1.0f, 1.0f};
  uint32_t colour = 0xFFFFFFFFu;
  float stage_value = 0.0f;
};

class CUIImage final : public CUIWidget {
 public:
  CUIImage();
  bool Read(CMenuLayoutReader& reader, CUIWidget* parent) override;
  void CopyTo(CUIWidget* target) override;
  void SetColour(uint32_t argb) override;
  void SetAlpha(uint8_t alpha) override;
  void DrawSelf(CUIDrawContext* context, const Matrix44& world) override;

  // Takes the texture's cached material and its size; unless the size
  // comes from the widget, the widget takes the quad's size.
  void SetTexture(uint32_t texture_name);
  bool HasTexture() const { return has_texture_; }
  CUIQuad& Quad() { return quad_; }
  const CUIQuad& Quad() const { return quad_; }

 private:
  CUIQuad quad_;
  bool has_texture_ = false;

 public:
  uint32_t texture_hash = 0;
  // The part of the texture shown (the quad's): left u, top v, right u, bottom v.
  float (&texture_rect)[4] = quad_.texture_rect;
  uint8_t screen_scaled = 0;
  uint8_t size_from_widget = 0;
  uint32_t image_parameter = 0;
};
