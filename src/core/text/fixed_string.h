#pragma once
// Narrow (8-bit) text of fixed capacity N, embedded in the record that owns
// it. Overlong input is cut at N - 1 characters, never refused.
#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "core/text/fixed_text_base.h"

// printf-style formatting into a buffer of `capacity` characters: the text is
// emptied first, then holds the first capacity - 1 characters of the output.
void FixedTextFormatV(char* buffer, uint16_t capacity, const char* format, va_list args);
// Wide to narrow conversion of at most `count` characters, cut at capacity - 1.
void FixedTextAssignWide(char* buffer, uint16_t capacity, const char16_t* text, size_t count);

template <uint16_t N>
class CFixedString : public FixedTextBase<char, N> {
  using Base = FixedTextBase<char, N>;
  using Ops = typename Base::Ops;

 public:
  CFixedString() = default;
  explicit CFixedString(const char* text) { this->Assign(text); }

  void Format(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    va_list args;
    va_start(args, format);
    FixedTextFormatV(this->Buffer(), N, format, args);
    va_end(args);
  }
  void FormatV(const char* format, va_list args) { FixedTextFormatV(this->Buffer(), N, format, args); }

  // Copies the first n characters of a text; n at or above N cuts at N - 1.
  // On the string's own text this truncates it to n characters.
  void AssignN(const char* text, size_t n) { Ops::AssignN(this->Buffer(), N, text, n); }
  // Converts a wide text (code units above 0xFF become '?'); null empties.
  void AssignWide(const char16_t* text) { FixedTextAssignWide(this->Buffer(), N, text, N); }
  // The same, converting at most `count` characters (still cut at N - 1).
  void AssignWide(const char16_t* text, size_t count) { FixedTextAssignWide(this->Buffer(), N, text, count); }

  int Count(char c) const { return Ops::Count(this->Text(), c); }
  // Cuts the text at the last c (c and what follows go) and gives true. When c
  // is missing: empties the text and gives true with emptyIfMissing, else
  // leaves it and gives false.
  bool CutAtLast(char c, bool emptyIfMissing) { return Ops::CutAtLast(this->Buffer(), c, emptyIfMissing); }
  // Drops every leading and trailing c.
  void Trim(char c) { Ops::Trim(this->Buffer(), c); }

  // Empties the destination, then copies the text up to the first c into it
  // (cut at its capacity); true when a c stopped the copy. On the string
  // itself the text is emptied first, so the result is empty and false.
  template <uint16_t M>
  bool CopyUntil(char c, CFixedString<M>& destination) const {
    return Ops::CopyUntil(this->Text(), c, destination.Buffer(), M);
  }
  // Assigns what follows the first c to the destination; false, leaving the
  // destination alone, when there is no c. The destination may be this string.
  template <uint16_t M>
  bool CopyAfterFirst(char c, CFixedString<M>& destination) const {
    return Ops::CopyAfterFirst(this->Text(), N, c, destination.Buffer(), M);
  }
  // Destination = the common start of the candidate and this text, extended
  // by the candidate's characters up to (not including) the next c; true when
  // a c was reached before the candidate's end. The destination may be this
  // string.
  template <uint16_t M>
  bool ExtendUntil(const char* candidate, CFixedString<M>& destination, char c) const {
    return Ops::ExtendUntil(this->Text(), N, candidate, destination.Buffer(), M, c);
  }

 private:
  template <uint16_t>
  friend class CFixedString;
};
