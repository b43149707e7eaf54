/*
 * Turns text into a 32-bit hash: 0x plus eight hex digits gives that number itself, while 0x12 is
 * hashed.
 */
#include "world/console_name_hash.h"

#include "core/text/crc_string.h"
#include "core/text/whole_number.h"

uint32_t ConsoleNameHash(const std::string& text) {
  int64_t value = 0;
  if (text.size() == 10 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X') &&
      ParseWholeIntIn(std::string_view(text).substr(2), 0, 0xFFFFFFFF, value, 16))
    return static_cast<uint32_t>(value);
  return CrcString(0, text.c_str());
}
