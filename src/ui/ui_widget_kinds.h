#pragma once
// The widget kinds whose behaviour comes later: each reads and keeps the
// fields its layout record carries and copies them; none draws anything
// yet. The list answers its selection (the first focused child).
#include <cstdint>

#include "ui/ui_widget.h"

// Kind 1: a text of the localised text table.
class CUIText : public CUIWidget {
 public:
  CUIText() : CUIText(kKindText) {}
  bool Read(CMenuLayoutReader& reader, CUIWidget* parent) override;
  void CopyTo(CUIWidget* target) override;
  // A text without a width of its own is as wide as its text (capped at the
  // wrap width while wrapping).
  float GetWidth() override;
  // Draws the text on the renderer's frame canvas at the widget's place.
  void DrawSelf(CUIDrawContext* context, const Matrix44& world) override;
  // The text shown: the bound variable's, else the localised text of the
  // key; null when neither.
  virtual const char16_t* ShownText() const;

  uint32_t font_hash = 0;
  uint32_t text_key = 0;
  uint32_t style = 0;
  uint32_t focus_alpha = 0;
  uint8_t text_flags = 0;
  uint32_t wrap_width = 50;
  uint8_t wrap = 0;

 protected:
  explicit CUIText(uint8_t kind);
  bool ReadTextFields(CMenuLayoutReader& reader);
};

// Kind 6: a text bound to a variable of the UI name registry.
class CUIBoundText final : public CUIText {
 public:
  CUIBoundText();
  bool Read(CMenuLayoutReader& reader, CUIWidget* parent) override;
  void CopyTo(CUIWidget* target) override;
  const char16_t* ShownText() const override;

  uint32_t binding_type = 2;
  uint32_t binding_hash = 0;
};

// Kind 2: a textured quad.
class CUIImage final : public CUIWidget {
 public:
  CUIImage() : CUIWidget(kKindImage) {}
  bool Read(CMenuLayoutReader& reader, CUIWidget* parent) override;
  void CopyTo(CUIWidget* target) override;

  uint32_t texture_hash = 0;
  // The part of the texture the quad shows: left u, top v, right u, bottom v.
  float texture_rect[4] = {0.0f, 0.0f, 1.0f, 1.0f};
  uint8_t screen_scaled = 0;
  uint8_t size_from_widget = 0;
  uint32_t image_parameter = 0;
};

// Kind 5: a list whose children the player moves between.
class CUIList final : public CUIWidget {
 public:
  CUIList() : CUIWidget(kKindList) {}
  bool Read(CMenuLayoutReader& reader, CUIWidget* parent) override;
  // The position of the first focused child; -1 when none is focused.
  int32_t GetSelection() const;

  uint8_t grid = 1;
  uint32_t run_length = 3;
};

// The least navigation of a menu page until lists move their own focus:
// the widget whose children the player moves between is the page's first
// list, else the page itself.
//
// Moves the focus among the selectable, visible children by `step` (-1 up,
// +1 down), stopping at the ends; without a focused child the first
// selectable one takes the focus. Answers the focused child's position, -1
// when nothing is selectable.
int32_t MoveMenuFocus(CUIWidget* page, int step);
// The position of the focused child; 0 when none is focused or no page.
int32_t FocusedMenuItem(const CUIWidget* page);
// Takes this frame's "MENU_UP" and "MENU_DOWN" presses and moves the focus.
void NavigateMenuPage(CUIWidget* page);

// Kind 8: the on-screen keyboard.
class CUIKeyboard final : public CUIWidget {
 public:
  static constexpr int32_t kKeys = 39;
  static constexpr int32_t kDefaultColumns = 7;
  CUIKeyboard() : CUIWidget(kKindKeyboard) {}
  // A selected key outside 0 to 38 reads as 0, and a column count below 1
  // or one that divides 39 as 7.
  bool Read(CMenuLayoutReader& reader, CUIWidget* parent) override;
  void CopyTo(CUIWidget* target) override;

  uint32_t action_hash = 0;
  uint32_t variable_hash = 0;
  uint32_t max_length = 16;
  int32_t columns = kDefaultColumns;
  int32_t selected_key = 0;
  uint32_t focused_texture = 0;
  uint32_t unfocused_texture = 0;
  uint32_t key_font = 0;
};

// Kind 9: a line between two points.
class CUILine final : public CUIWidget {
 public:
  CUILine() : CUIWidget(kKindLine) {}
  bool Read(CMenuLayoutReader& reader, CUIWidget* parent) override;
  void CopyTo(CUIWidget* target) override;

  Vector3 start{0.0f, 0.0f, 0.0f};
  Vector3 end{0.0f, 0.0f, 0.0f};
};

// Kind 10: a shaded box.
class CUIBox final : public CUIWidget {
 public:
  CUIBox() : CUIWidget(kKindBox) {}
  bool Read(CMenuLayoutReader& reader, CUIWidget* parent) override;
  void CopyTo(CUIWidget* target) override;
  // Fills its size (scaled by the page) in its colour on the frame canvas.
  void DrawSelf(CUIDrawContext* context, const Matrix44& world) override;

  Vector3 size{0.0f, 0.0f, 0.0f};
};

// Kind 12: a text entry field.
class CUITextEntry final : public CUIWidget {
 public:
  CUITextEntry() : CUIWidget(kKindTextEntry) {}
  bool Read(CMenuLayoutReader& reader, CUIWidget* parent) override;
  void CopyTo(CUIWidget* target) override;

  uint32_t decoration_hash = 0;
  uint32_t variable_hash = 0;
  uint32_t max_length = 16;
  uint32_t action_hash = 0;
  uint32_t caret_texture = 0;
};
