/*
 * Edits a registered text variable from the button latches while the widget has the focus, and
 * runs an action on accept. Read and CopyTo set up the names and the action; Tick then looks the
 * variable up and handles a typed character, a backspace and accept in that order. The latches are
 * reset after an edit, so the order of the checks decides which input wins in a frame.
 */
#include "ui/ui_text_entry.h"

#include "input/input_map_table.h"
#include "ui/button_latches.h"
#include "ui/menu_layout_reader.h"
#include "ui/ui_registry.h"
#include "ui/ui_text_variable.h"

CUITextEntry::CUITextEntry()
    : CUIWidget(kKindTextEntry), action_hash(UINoneHash()), variable_hash(UINoneHash()), caret_texture(UINoneHash()) {}

void CUITextEntry::SetActionName(uint32_t name_hash) {
  action_hash = name_hash;
  const CUIRegistry* registry = CUIRegistry::Instance();
  // "none" and a missing registry both leave the action null, and Tick then ignores accept.
  action = registry != nullptr && name_hash != UINoneHash() ? registry->FindTextEntryAction(name_hash) : nullptr;
}

bool CUITextEntry::Read(CMenuLayoutReader& reader, CUIWidget* parent) {
  uint32_t max_read = 0, action_read = 0;
  if (!reader.String(&decoration_hash) || !reader.U32(&variable_hash) || !reader.U32(&max_read) ||
      !reader.U32(&action_read) || !reader.String(&caret_texture))
    return false;
  max_length = static_cast<int32_t>(max_read);
  SetActionName(action_read);
  caret_.SetTexture(caret_texture);
  return ReadCommon(reader, parent);
}

void CUITextEntry::CopyTo(CUIWidget* target) {
  CUIWidget::CopyTo(target);
  CUITextEntry* entry = dynamic_cast<CUITextEntry*>(target);
  if (entry == nullptr || entry == this) return;
  entry->decoration_hash = decoration_hash;
  entry->variable_hash = variable_hash;
  entry->max_length = max_length;
  entry->action_hash = action_hash;
  // The resolved action is copied along with its hash, so the copy needs no lookup of its own.
  entry->action = action;
  entry->caret_texture = caret_texture;
  entry->caret_.SetTexture(caret_texture);
  entry->clear_on_first_ = clear_on_first_;
}

void CUITextEntry::Tick(uint32_t frame_time) {
  CButtonLatches* latches = CButtonLatches::Get();
  if (IsFocused() && latches != nullptr) {
    UITextVariable text = FindUITextVariable(variable_hash);
    if (latches->LatchPressIf(kMenuTypedCharacter, false)) {
      // The old text goes before the new character is added, and the flag drops so that later ones
      // append: over "OLD", typing A and then B gives "A" and then "AB".
      if (clear_on_first_) {
        text.Clear();
        clear_on_first_ = false;
      }
      const char16_t typed = latches->TypedCharacter();
      if (LatchButtonPress(kMenuTypedCharacter)) text.Append(typed, max_length);
      // Nothing else reacts to input in the rest of the frame.
      latches->Reset();
    }
    if (LatchButtonPress(kMenuBackspace)) {
      text.RemoveLast();
      latches->Reset();
    }
    if (latches->LatchPressIf(kMenuAction, false) && action != nullptr)
      RunTextEntryAction("text entry", action_hash, action, text.text);
  }
  // Reached with or without the focus, so the children keep ticking.
  CUIWidget::Tick(frame_time);
}
