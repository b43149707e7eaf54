#pragma once
// The two text kinds of the menus. A text (kind 1) shows the localised text
// of its key; a bound text (kind 6) shows the current value of a variable
// that the front end publishes in the UI name registry. Both measure in
// layout units (640 by 480 over the back buffer) and draw through the font
// manager's fonts; fonts, texts and variables are looked up at each use, so
// a language change or a variable published later shows at the next frame.
#include <cstdint>

#include "core/text/fixed_wstring.h"
#include "ui/ui_widget.h"

// Layout width of a pixel width on a back buffer `screen_width` wide
// (truncated); layout height of a pixel height on one `screen_height` high.
int32_t UILayoutWidth(int32_t pixels, float screen_width);
float UILayoutHeight(int32_t pixels, float screen_height);
// The back buffer's size in pixels (640 by 480 without a renderer).
void UIScreenSize(float* width, float* height);

// Kind 1: a text of the localised text table.
class CUIText : public CUIWidget {
 public:
  // Text flags.
  static constexpr uint8_t kTextUnderline = 0x1;
  static constexpr uint8_t kTextWrap = 0x2;
  static constexpr uint8_t kTextNoUnderline = 0x4;
  static constexpr uint8_t kTextNoSnap = 0x8;
  // Where the text comes from: the key's text, or null.
  using TextSource = const char16_t* (*)(uint32_t key);

  CUIText() : CUIText(kKindText) {}
  bool Read(CMenuLayoutReader& reader, CUIWidget* parent) override;
  void CopyTo(CUIWidget* target) override;
  // The text's width in layout units (at most the wrap width while
  // wrapping); 0 without a font or a text.
  float GetWidth() override;
  // One line of the font in layout units; 0 without a font or key.
  float GetHeight() override;
  void DrawSelf(CUIDrawContext* context, const Matrix44& world) override;

  // The text source applied to the text key; null without a source.
  const char16_t* GetText() const;
  // Draws `text` at the world transform's origin (at most `max_characters`,
  // -1 all); nothing without a context, a font or a text.
  void DrawString(CUIDrawContext* context, const char16_t* text, const Matrix44& world, int32_t max_characters);
  // The font manager's draw flags for the widget's state.
  uint32_t FontFlags() const;
  // The colour drawn: a focused text without a focus-alpha value is opaque.
  uint32_t DrawColour() const;

  uint32_t font_hash = 0;
  uint32_t text_key = 0;
  TextSource text_source = nullptr;
  int32_t wrap_width = 50;
  uint32_t style = 0;
  uint32_t focus_alpha = 0;
  uint8_t text_flags = 0;

 protected:
  explicit CUIText(uint8_t kind);
  bool ReadTextFields(CMenuLayoutReader& reader);
  // The pixel width of a text in the widget's font.
  float MeasureWidth(const char16_t* text) const;
};
using CUITextWidget = CUIText;

// Kind 6: a text bound to a variable of the UI name registry.
class CUIBoundText final : public CUIText {
 public:
  static constexpr int32_t kShownCapacity = 1024;
  using ShownText = CFixedWString<kShownCapacity>;

  CUIBoundText();
  bool Read(CMenuLayoutReader& reader, CUIWidget* parent) override;
  void CopyTo(CUIWidget* target) override;
  float GetWidth() override;
  float GetHeight() override;
  void DrawSelf(CUIDrawContext* context, const Matrix44& world) override;

  // Resolves the binding and writes the value shown (empty when the
  // variable is missing).
  void FormatValue(ShownText* out);
  // Points the text at another variable and resolves it at once.
  void SetBindingName(uint32_t name_hash);
  // Looks the binding up in the registry table of its type; a name of 0 or
  // a type above 5 leaves the bound variable as it was.
  void ResolveBinding();
  const void* BoundVariable() const { return bound_; }

  uint32_t binding_type = 2;
  uint32_t binding_hash = 0;
  int32_t max_characters = -1;

 private:
  void* bound_ = nullptr;
};
