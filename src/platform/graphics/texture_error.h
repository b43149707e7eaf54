#pragma once
// The reason a texture helper refuses its input, formatted into the caller's
// string (when it gave one). Returns false, so that a check can end with
// "return TextureError(...)".
#include <cstdarg>
#include <cstdio>
#include <string>

namespace platform {

bool TextureError(std::string* error, const char* format, ...) __attribute__((format(printf, 2, 3)));
inline bool TextureError(std::string* error, const char* format, ...) {
  if (error) {
    char line[200];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    *error = line;
  }
  return false;
}

}  // namespace platform
