/*
 * Formats in two passes: a first try into a stack buffer, which also measures the output, then an
 * exact-size one for longer results.
 */
#include "core/text/format_text.h"

#include <cstdio>

std::string FormatTextV(const char* format, va_list args, bool* ok) {
  if (ok) *ok = false;
  if (format == nullptr) return {};
  char local[1024];
  va_list again;
  // The first pass consumes args, so the second needs a copy taken beforehand.
  va_copy(again, args);
  const int length = std::vsnprintf(local, sizeof local, format, args);
  std::string text;
  if (length >= 0 && static_cast<size_t>(length) < sizeof local) {
    text.assign(local, static_cast<size_t>(length));
  } else if (length > 0) {
    // Longer than the local buffer: format again into one that fits.
    text.resize(static_cast<size_t>(length) + 1);
    std::vsnprintf(text.data(), text.size(), format, again);
    text.resize(static_cast<size_t>(length));
  }
  va_end(again);
  if (ok) *ok = length >= 0;
  return text;
}
