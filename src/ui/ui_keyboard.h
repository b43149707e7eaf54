#pragma once
// Kind 8: the on-screen keyboard. A grid of 39 keys (A to Z, 0 to 9, space,
// delete and accept) drawn from two textures and a font, with which the
// player types into a wide-text variable that the front end publishes; on
// accept it runs a text-entry action of the registry. Keys are built in
// code and are not children of the keyboard.
#include <cstdint>

#include "ui/ui_callback.h"
#include "ui/ui_image.h"
#include "ui/ui_text.h"
#include "ui/ui_widget.h"

// The label text key of key `index` (0 to 38): the hash of
// "ui.globals.chars." followed by the key's name.
uint32_t KeyboardKeyLabel(int32_t index);

// One key: its focused image, its unfocused image and its label, which are
// also its children in that order.
class CUIKeyboardKey final : public CUIWidget {
 public:
  CUIKeyboardKey();
  // Places the key; its images at its corner, its label centred in it.
  void SetPosition(float x, float y, float z) override;
  // The key's and each part's width and height.
  void SetSize(float width, float height);

  CUIImage* focused_image = nullptr;
  CUIImage* unfocused_image = nullptr;
  CUIText* label = nullptr;
};

class CUIKeyboard final : public CUIWidget {
 public:
  static constexpr int32_t kKeys = 39;
  static constexpr int32_t kSpaceKey = 36;
  static constexpr int32_t kDeleteKey = 37;
  static constexpr int32_t kAcceptKey = 38;
  static constexpr int32_t kDefaultColumns = 7;
  static constexpr int32_t kDefaultMaxLength = 16;

  CUIKeyboard();
  ~CUIKeyboard() override;

  void SetPosition(float x, float y, float z) override;
  void SetWidth(float width) override;
  void SetHeight(float height) override;
  void SetColour(uint32_t argb) override;
  // Only the keyboard's own focus flag; keys are focused by navigation.
  void SetFocus(bool focused, uint32_t a, uint32_t b) override;
  void Tick(uint32_t frame_time) override;
  void Update(uint32_t frame_time, const Matrix44& parent, float dy, bool run_callbacks) override;
  void DrawSelf(CUIDrawContext* context, const Matrix44& world) override;
  // A selected key outside 0 to 38 reads as 0, and a column count below 1
  // or one that divides 39 as 7 (each change logged).
  bool Read(CMenuLayoutReader& reader, CUIWidget* parent) override;
  void CopyTo(CUIWidget* target) override;

  // Selects the accept key with the focus; the next key press replaces the
  // text when `clear_on_first_key`.
  void SelectAcceptKey(bool clear_on_first_key);
  // Places and sizes the 39 keys in rows of `columns`.
  void LayoutKeys();
  void SetFocusedKeyTexture(uint32_t texture_name);
  void SetUnfocusedKeyTexture(uint32_t texture_name);
  // Resolves the action name in the registry's text-entry actions.
  void SetActionName(uint32_t name_hash);

  CUIKeyboardKey* Key(int32_t index) const { return index >= 0 && index < kKeys ? keys_[index] : nullptr; }
  bool ClearOnFirstKey() const { return clear_on_first_key_; }

  UITextEntryAction action = nullptr;
  uint32_t action_hash = 0;
  uint32_t variable_hash = 0;
  int32_t max_length = kDefaultMaxLength;
  int32_t columns = kDefaultColumns;
  int32_t selected_key = 0;
  uint32_t focused_texture = 0;
  uint32_t unfocused_texture = 0;
  uint32_t key_font = 0;

 private:
  void Navigate();
  void PressKey();

  CUIKeyboardKey* keys_[kKeys] = {};
  bool clear_on_first_key_ = false;
};

// Whether one of the page's own widgets is a focused keyboard, which takes
// the accept presses of the page.
bool PageTypesWithKeyboard(const CUIWidget* page);
