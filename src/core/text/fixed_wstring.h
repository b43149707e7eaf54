#pragma once
// Wide (char16_t) text of fixed capacity N, embedded in the record that owns
// it. Overlong input is cut at N - 1 characters, never refused.
#include <cstdarg>
#include <cstdint>

#include "core/text/fixed_text_base.h"

// Formatting with the 16-bit formatter (see WideFormatV for the conversions:
// %s takes a wide text, %S a narrow one); the text is emptied first, then
// holds the first capacity - 1 code units of the output.
void FixedTextFormatWideV(char16_t* buffer, uint16_t capacity, const char16_t* format, va_list args);
// Narrow to wide conversion, cut at capacity - 1.
void FixedTextAssignNarrow(char16_t* buffer, uint16_t capacity, const char* text);

template <uint16_t N>
class CFixedWString : public FixedTextBase<char16_t, N> {
 public:
  CFixedWString() = default;
  explicit CFixedWString(const char16_t* text) { this->Assign(text); }

  void Format(const char16_t* format, ...) {
    va_list args;
    va_start(args, format);
    FixedTextFormatWideV(this->Buffer(), N, format, args);
    va_end(args);
  }
  void FormatV(const char16_t* format, va_list args) { FixedTextFormatWideV(this->Buffer(), N, format, args); }

  // Converts a narrow text (each byte becomes the code unit of its value); null empties.
  void AssignNarrow(const char* text) { FixedTextAssignNarrow(this->Buffer(), N, text); }
};
