#pragma once
// Kind 12: a text entry edits a wide-text variable of the UI name registry
// with characters that arrive already typed (the menu input's code 22 with
// the character held by the button latches, code 23 a backspace); accept
// runs its text-entry action. It draws nothing itself: a bound text shows
// the variable.
#include <cstdint>

#include "ui/ui_callback.h"
#include "ui/ui_image.h"
#include "ui/ui_widget.h"

class CUITextEntry final : public CUIWidget {
 public:
  static constexpr int32_t kDefaultMaxLength = 16;

  CUITextEntry();
  bool Read(CMenuLayoutReader& reader, CUIWidget* parent) override;
  void CopyTo(CUIWidget* target) override;
  // While focused: a typed character (the first one replaces the text when
  // so set), a backspace, accept; then the children.
  void Tick(uint32_t frame_time) override;
  void DrawSelf(CUIDrawContext*, const Matrix44&) override {}
  // Resolves the action name in the registry's text-entry actions.
  void SetActionName(uint32_t name_hash);
  bool ClearOnFirstCharacter() const { return clear_on_first_; }
  void SetClearOnFirstCharacter(bool clear) { clear_on_first_ = clear; }
  const CUIImage& Caret() const { return caret_; }

  UITextEntryAction action = nullptr;
  uint32_t action_hash = 0;
  uint32_t variable_hash = 0;
  int32_t max_length = kDefaultMaxLength;
  uint32_t decoration_hash = 0;
  uint32_t caret_texture = 0;

 private:
  bool clear_on_first_ = true;
  // Gets the caret texture; never drawn.
  CUIImage caret_;
};
