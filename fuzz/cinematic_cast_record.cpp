// Reads untrusted bytes as a cinematic's cast record: the first four bytes
// are the record's offset (little-endian), the rest is the cast block. A
// record is found only when its head and all its name hashes lie inside
// the block; every field of a found record is then read.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "cinematics/cinematic_file_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const uint32_t offset = static_cast<uint32_t>(data[0]) | static_cast<uint32_t>(data[1]) << 8 |
                          static_cast<uint32_t>(data[2]) << 16 | static_cast<uint32_t>(data[3]) << 24;
  const std::vector<uint8_t> cast(data + 4, data + size);
  const uint8_t* record = FindCastRecordIn(cast, offset);
  if (record == nullptr) return 0;
  if (record != cast.data() + offset) __builtin_trap();
  const size_t a = static_cast<size_t>(record[12]) | static_cast<size_t>(record[13]) << 8;
  const size_t b = static_cast<size_t>(record[14]) | static_cast<size_t>(record[15]) << 8;
  if (size_t{offset} + 16 + 4 * (a + b) > cast.size()) __builtin_trap();
  static volatile uint8_t sink = 0;
  for (size_t i = 0; i < 16 + 4 * (a + b); ++i) sink = static_cast<uint8_t>(sink + record[i]);
  return 0;
}
