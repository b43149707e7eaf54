#pragma once
// The log line a message behaviour writes when it posts the text of a key.
#include <cstdio>
#include <string>

#include "core/text/crc_string.h"

inline std::string PostedTextLine(const char* key) {
  char line[64];
  std::snprintf(line, sizeof line, "text 0x%08X posted", CrcString(0, key));
  return line;
}
