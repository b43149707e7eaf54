/*
 * Compares text in place, folding a to z onto A to Z one character at a time; one template serves
 * both character widths. The ends are found by walking to the terminator, so inputs must end in 0.
 */
#include "core/math/text_search.h"

#include <cstddef>

namespace {

template <typename Char>
Char UpperAscii(Char c) {
  return (c >= Char('a') && c <= Char('z')) ? Char(c - Char('a') + Char('A')) : c;
}

template <typename Char>
const Char* FindNoCase(const Char* haystack, const Char* needle) {
  if (needle == nullptr) return haystack;
  if (haystack == nullptr || *haystack == Char(0)) return nullptr;
  for (const Char* start = haystack; *start != Char(0); ++start) {
    const Char* h = start;
    const Char* n = needle;
    // Stops at either terminator, so neither text is read past its end.
    while (*n != Char(0) && *h != Char(0) && UpperAscii(*h) == UpperAscii(*n)) {
      ++h;
      ++n;
    }
    if (*n == Char(0)) return start;
    if (*h == Char(0)) return nullptr;  // the rest of the haystack is shorter than the needle
  }
  return nullptr;
}

size_t Length(const char* text) {
  size_t n = 0;
  while (text[n] != '\0') ++n;
  return n;
}

}  // namespace

const char* StrStrNoCase(const char* haystack, const char* needle) { return FindNoCase(haystack, needle); }

const char16_t* WideStrStrNoCase(const char16_t* haystack, const char16_t* needle) {
  return FindNoCase(haystack, needle);
}

bool StrEndsWithNoCase(const char* text, const char* suffix) {
  if (text == nullptr || suffix == nullptr) return false;
  const size_t text_length = Length(text);
  const size_t suffix_length = Length(suffix);
  if (suffix_length > text_length) return false;
  // For "file.TXT" and ".txt" the tail starts at 8 - 4 = 4; an empty suffix leaves it on the
  // terminator and the loop does not run.
  const char* tail = text + (text_length - suffix_length);
  for (size_t i = 0; i < suffix_length; ++i) {
    if (UpperAscii(tail[i]) != UpperAscii(suffix[i])) return false;
  }
  return true;
}
