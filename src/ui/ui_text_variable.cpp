/*
 * Finds a registered text buffer, edits it in place, and logs and runs an editor's action on
 * accept. UITextVariable holds just a pointer and a capacity, so copies of it change the same
 * buffer. The length is counted anew for each edit instead of being stored.
 */
#include "ui/ui_text_variable.h"

#include <string>

#include "core/debug/log.h"
#include "ui/ui_registry.h"

uint32_t UITextVariable::Length() const {
  if (!Editable()) return 0;
  // The count stops at the capacity, so a buffer without a terminator is not read past its end.
  uint32_t n = 0;
  while (n < capacity && text[n] != 0) ++n;
  return n;
}

bool UITextVariable::Append(char16_t character, int32_t max_length) {
  if (!Editable()) return false;
  const uint32_t length = Length();
  // The sign is checked before the cast, which would turn a negative maximum into a huge one. One
  // place is kept for the terminator: a capacity of 8 holds 7 characters.
  if (max_length < 0 || length >= static_cast<uint32_t>(max_length) || length + 1 >= capacity) return false;
  text[length] = character;
  text[length + 1] = 0;
  return true;
}

bool UITextVariable::RemoveLast() {
  const uint32_t length = Length();
  if (length == 0) return false;
  text[length - 1] = 0;
  return true;
}

void UITextVariable::Clear() {
  if (Editable()) text[0] = 0;
}

UITextVariable FindUITextVariable(uint32_t name_hash) {
  UITextVariable variable;
  const CUIRegistry* registry = CUIRegistry::Instance();
  if (registry == nullptr) return variable;
  const CUIValue value = registry->Find(CUIRegistry::kTextVariables, name_hash);
  variable.text = value.VariableAs<char16_t>();
  variable.capacity = value.Capacity();
  return variable;
}

void RunTextEntryAction(const char* editor, uint32_t action_hash, UITextEntryAction action, const char16_t* text) {
  std::string shown;
  // At most 64 characters go to the log; the variable itself is not changed.
  for (const char16_t* c = text; c != nullptr && *c != 0 && shown.size() < 64; ++c)
    shown.push_back(*c >= 0x20 && *c <= 0x7E ? static_cast<char>(*c) : '?');
  LOG_INFO(logcat::kUI, "%s accepted \"%s\" (action %08X%s)", editor, shown.c_str(), action_hash,
           action != nullptr ? "" : ", none registered");
  if (action != nullptr) action();
}
