#pragma once
// A wide-text variable of the UI name registry as the text editors (the
// on-screen keyboard and the text entry) change it: the publisher's buffer
// and its capacity. Characters are added only while the text is shorter
// than both the editor's maximum length and the capacity less one, so a
// layout's maximum never writes past the buffer. A variable that is not
// registered, or was published without a capacity, is an empty text that
// cannot be changed.
#include <cstdint>

#include "ui/ui_callback.h"

struct UITextVariable {
  char16_t* text = nullptr;
  uint32_t capacity = 0;

  bool Editable() const { return text != nullptr && capacity > 0; }
  uint32_t Length() const;
  bool IsEmpty() const { return Length() == 0; }
  // Appends when shorter than `max_length` and than the capacity less one.
  bool Append(char16_t character, int32_t max_length);
  // Removes the last character; false on an empty text.
  bool RemoveLast();
  void Clear();
};

// The text variable registered under the name (table 4), or an empty one.
UITextVariable FindUITextVariable(uint32_t name_hash);

// Logs the text an editor accepted (printable ASCII, others as '?') with
// the action's name hash, then runs the action when there is one.
void RunTextEntryAction(const char* editor, uint32_t action_hash, UITextEntryAction action, const char16_t* text);
