/*
 * Cuts fields in place, keeping all progress in the caller's cursor.
 */
#include "core/text/text_fields.h"

#include <cstring>

namespace {

// strchr also finds the set's terminator, so without the '\0' test the skipping loop would run
// past the text's end.
bool IsSeparator(char c, const char* set) { return c != '\0' && std::strchr(set, c) != nullptr; }

}  // namespace

char* NextTextField(char** cursor, const char* separators) {
  char* p = *cursor;
  if (p == nullptr) return nullptr;
  while (IsSeparator(*p, separators)) ++p;
  if (*p == '\0') {
    *cursor = nullptr;
    return nullptr;
  }
  char* start = p;
  while (*p != '\0' && !IsSeparator(*p, separators)) ++p;
  if (*p != '\0') {
    *p = '\0';
    *cursor = p + 1;
  } else {
    *cursor = nullptr;
  }
  return start;
}
