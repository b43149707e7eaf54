#include "core/text/crc_string.h"

using crc_detail::kTables;

uint32_t CrcString(uint32_t seed, const char* text) {
  if (text == nullptr || *text == '\0') return seed;
  uint32_t r = ~seed;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
    r = (r << 8) ^ kTables.crc[(r >> 24) ^ kTables.lower[*p]];
  }
  return ~r;
}

uint32_t CrcBuffer(uint32_t seed, size_t length, const void* bytes) {
  if (bytes == nullptr || length == 0) return seed;
  uint32_t r = ~seed;
  const unsigned char* p = static_cast<const unsigned char*>(bytes);
  for (size_t i = 0; i < length; ++i) r = (r << 8) ^ kTables.crc[(r >> 24) ^ p[i]];
  return ~r;
}

void MakeNameKey(NameKey& key, const char* text) { key = text ? CrcString(0, text) : 0; }

void ExtendNameKey(NameKey& key, const char* text) { key = CrcString(key, text); }

void MakeBufferKey(NameKey& key, size_t length, const void* bytes) {
  key = bytes ? CrcBuffer(0, length, bytes) : 0;
}
