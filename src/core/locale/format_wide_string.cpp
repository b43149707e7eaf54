/*
 * Builds a terminated text from a format in which "%1" to "%9" stand for the arguments. Any other
 * character after '%' is copied itself, so "%%" gives one '%'. Text that does not fit is cut short
 * and the result is false.
 */
#include "core/locale/format_wide_string.h"

bool FormatWideString(char16_t* destination, int32_t length, const char16_t* format, const char16_t* const* arguments,
                      int32_t argumentCount) {
  if (!destination || length <= 0) return false;
  destination[0] = 0;
  if (!format || !arguments) return false;
  if (argumentCount > 9) argumentCount = 9;
  if (argumentCount < 0) argumentCount = 0;

  int32_t written = 0;
  // Puts one character; false once the destination is full.
  auto put = [&](char16_t c) {
    destination[written++] = c;
    // With length 4, "abc" fits, but a fourth character fills the last slot, which is then
    // overwritten by the terminator. After each success `written` is still below `length`, leaving
    // room for the final terminator.
    if (written < length) return true;
    destination[length - 1] = 0;
    return false;
  };
  for (const char16_t* f = format; *f; ++f) {
    if (*f != u'%') {
      if (!put(*f)) return false;
      continue;
    }
    const char16_t next = f[1];
    if (next == 0) {
      destination[written] = 0;
      return false;
    }
    ++f;
    if (next >= u'1' && next <= u'9') {
      const int32_t index = next - u'1';
      // A missing or null argument inserts nothing and is not an error.
      if (index >= argumentCount || !arguments[index]) continue;
      for (const char16_t* a = arguments[index]; *a; ++a)
        if (!put(*a)) return false;
      continue;
    }
    if (!put(next)) return false;
  }
  destination[written] = 0;
  return true;
}
