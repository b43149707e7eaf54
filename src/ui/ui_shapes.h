#pragma once
// The untextured shapes of the menus: a line (kind 9) between two points
// that doubles while focused, and a box (kind 10) filled in the widget
// colour and blended by its alpha.
#include <cstdint>

#include "ui/ui_widget.h"

class DeviceCustomMaterial;

// One line as drawn: back-buffer points and the colour.
struct UILineSegment {
  Vector3 from;
  Vector3 to;
  uint32_t colour;
};

class CUILine final : public CUIWidget {
 public:
  CUILine() : CUIWidget(kKindLine) {}
  bool Read(CMenuLayoutReader& reader, CUIWidget* parent) override;
  void CopyTo(CUIWidget* target) override;
  // The line in the widget's frame; focused, opaque and a second time one
  // unit lower.
  void DrawSelf(CUIDrawContext* context, const Matrix44& world) override;
  // The lines drawn under `world`: one, or two while focused.
  int Segments(const Matrix44& world, UILineSegment out[2]) const;

  Vector3 start{0.0f, 0.0f, 0.0f};
  Vector3 end{0.0f, 0.0f, 0.0f};
};

class CUIBox final : public CUIWidget {
 public:
  CUIBox();
  ~CUIBox() override;
  bool Read(CMenuLayoutReader& reader, CUIWidget* parent) override;
  void CopyTo(CUIWidget* target) override;
  // The rectangle of `size` centred on the widget's origin, in back-buffer
  // pixels through the world transform; nothing without area.
  void DrawSelf(CUIDrawContext* context, const Matrix44& world) override;
  DeviceCustomMaterial* Material() const { return material_; }
  // The corners drawn under `world` (top-left, bottom-left, top-right,
  // bottom-right); false when the box has no area.
  bool Corners(const Matrix44& world, Vector3 out[4]) const;

  Vector3 size{0.0f, 0.0f, 0.0f};

 private:
  DeviceCustomMaterial* material_ = nullptr;
};
