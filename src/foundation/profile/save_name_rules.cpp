/*
 * Decides in one pass over the UTF-16 text whether a name may be used for a file of the save
 * storage.
 */
#include "foundation/profile/save_name_rules.h"

namespace {
bool IsReserved(char16_t c) {
  switch (c) {
    case u'\\':
    case u'/':
    case u':':
    case u'*':
    case u'?':
    case u'"':
    case u'<':
    case u'>':
    case u'|':
      return true;
    default:
      return c < 0x20 || c == 0x7F;
  }
}
}  // namespace

bool IsSaveStorageName(const char16_t* name, size_t capacity) {
  if (name == nullptr || capacity == 0 || name[0] == 0 || name[0] == u'.' || name[0] == u' ') return false;
  size_t i = 0;
  for (; i < capacity && name[i] != 0; ++i) {
    const char16_t c = name[i];
    if (IsReserved(c)) return false;
    // Here a terminator after a high surrogate fails too, since 0 is below 0xDC00.
    if (c >= 0xD800 && c < 0xDC00) {
      // A high surrogate must be followed by a low one.
      if (i + 1 >= capacity || name[i + 1] < 0xDC00 || name[i + 1] >= 0xE000) return false;
      ++i;
    } else if (c >= 0xDC00 && c < 0xE000) {
      return false;
    }
  }
  // With capacity 4, "abc" stops at its terminator and passes, while four characters without one
  // end at i == 4 and fail.
  return i < capacity && name[i] == 0;
}
