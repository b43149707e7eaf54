#pragma once
// The reason a texture helper refuses its input, formatted into the caller's
// string (when it gave one). Returns false, so that a check can end with
// "return TextureError(...)".
#include <cstdarg>
#include <string>

#include "core/text/format_text.h"

namespace platform {

bool TextureError(std::string* error, const char* format, ...) __attribute__((format(printf, 2, 3)));
inline bool TextureError(std::string* error, const char* format, ...) {
  if (error) {
    va_list args;
    va_start(args, format);
    *error = FormatTextV(format, args);
    va_end(args);
  }
  return false;
}

}  // namespace platform
