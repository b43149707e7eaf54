#include "world/console_name_hash.h"

#include <cstdlib>

#include "core/text/crc_string.h"

uint32_t ConsoleNameHash(const std::string& text) {
  if (text.size() == 10 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    char* end = nullptr;
    const unsigned long value = std::strtoul(text.c_str() + 2, &end, 16);
    if (end != nullptr && *end == '\0') return static_cast<uint32_t>(value);
  }
  return CrcString(0, text.c_str());
}
