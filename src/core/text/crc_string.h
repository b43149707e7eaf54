#pragma once
// The program-wide 32-bit name hash.
//
// CRC-32 with polynomial 0x04C11DB7, most significant bit first, register
// started at the complement of the seed and the result complemented. Names are
// lower-cased in ASCII (only 'A'..'Z' change) before hashing, so with seed 0 a
// name's hash equals CRC-32/BZIP2 of its lower-cased text. These values are
// stored in data files, registries and saves: the table, direction, complements
// and case folding must never change.
#include <cstddef>
#include <cstdint>
#include <string_view>

using NameKey = uint32_t;

// Hash of a null-terminated text continuing from `seed`; null or empty gives `seed`.
uint32_t CrcString(uint32_t seed, const char* text);
// Same checksum over raw bytes without case folding; null or zero length gives `seed`.
uint32_t CrcBuffer(uint32_t seed, size_t length, const void* bytes);

// Stores CrcString(0, text) in `key` (0 for a null text).
void MakeNameKey(NameKey& key, const char* text);
// Extends a running key by a text: key = CrcString(key, text).
void ExtendNameKey(NameKey& key, const char* text);
// Stores CrcBuffer(0, length, bytes) in `key` (0 for a null buffer).
void MakeBufferKey(NameKey& key, size_t length, const void* bytes);

namespace crc_detail {
struct Tables {
  uint32_t crc[256];
  uint8_t lower[256];
};
constexpr Tables MakeTables() {
  Tables t{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t r = i << 24;
    for (int b = 0; b < 8; ++b) r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : (r << 1);
    t.crc[i] = r;
    t.lower[i] = static_cast<uint8_t>((i >= 'A' && i <= 'Z') ? i + ('a' - 'A') : i);
  }
  return t;
}
inline constexpr Tables kTables = MakeTables();

// The checksum of raw bytes one byte at a time through the table: the plain
// form of the loops CrcBuffer runs.
constexpr uint32_t CrcBufferBytewise(uint32_t seed, size_t length, const unsigned char* bytes) {
  if (bytes == nullptr || length == 0) return seed;
  uint32_t r = ~seed;
  for (size_t i = 0; i < length; ++i) r = (r << 8) ^ kTables.crc[(r >> 24) ^ bytes[i]];
  return ~r;
}

// CrcBuffer through byte tables alone, sixteen bytes a step: what CrcBuffer
// runs on a processor without carry-less multiplication (and on short buffers
// and the last bytes of any buffer).
uint32_t CrcBufferTables(uint32_t seed, size_t length, const void* bytes);
}  // namespace crc_detail

// Compile-time form for registrations and switch labels; gives the same value
// as CrcString(seed, text).
constexpr uint32_t CrcStringConst(std::string_view text, uint32_t seed = 0) {
  if (text.empty()) return seed;
  uint32_t r = ~seed;
  for (char ch : text) {
    const uint8_t c = crc_detail::kTables.lower[static_cast<uint8_t>(ch)];
    r = (r << 8) ^ crc_detail::kTables.crc[((r >> 24) ^ c) & 0xFF];
  }
  return ~r;
}
