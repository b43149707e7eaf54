/*
 * Reads little-endian numbers and length-prefixed strings in sequence from a byte buffer that it
 * does not own, so the buffer must outlive the reader. The typed reads go through Take, which
 * checks the bytes left and moves the offset forward. Fail keeps only the first fault, and Take
 * refuses once it is set, so callers can chain reads with && and look at the error once.
 */
#include "ui/menu_layout_reader.h"

#include <cstring>
#include <utility>

#include "core/text/crc_string.h"

CMenuLayoutReader::CMenuLayoutReader(const uint8_t* data, size_t size, std::string name)
    : data_(data), size_(data != nullptr ? size : 0), name_(std::move(name)) {}

bool CMenuLayoutReader::Fail(const std::string& why) {
  if (failed_) return false;
  failed_ = true;
  error_ = name_ + ": offset " + std::to_string(offset_) + ": " + why;
  return false;
}

bool CMenuLayoutReader::Take(void* out, size_t bytes) {
  if (failed_) return false;
  // The size is compared with the bytes left, not added to the offset, so a huge size cannot wrap
  // around and pass.
  if (bytes > Left()) return Fail("the file ends inside a record");
  std::memcpy(out, data_ + offset_, bytes);
  offset_ += bytes;
  return true;
}

bool CMenuLayoutReader::U8(uint8_t* value) { return Take(value, 1); }

bool CMenuLayoutReader::U32(uint32_t* value) {
  // Built byte by byte, the value depends on neither alignment nor the machine's byte order: 0D 00
  // 00 00 gives 13.
  uint8_t b[4];
  if (!Take(b, 4)) return false;
  *value = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
  return true;
}

bool CMenuLayoutReader::I32(int32_t* value) {
  uint32_t bits = 0;
  if (!U32(&bits)) return false;
  *value = static_cast<int32_t>(bits);
  return true;
}

bool CMenuLayoutReader::F32(float* value) {
  uint32_t bits = 0;
  if (!U32(&bits)) return false;
  std::memcpy(value, &bits, sizeof bits);
  return true;
}

bool CMenuLayoutReader::String(uint32_t* hash, std::string* text) {
  uint32_t length = 0;
  if (!U32(&length)) return false;
  if (length > kMenuLayoutMaxString) {
    // Steps back over the length word, so the fault names the string's start: a length read at
    // offset 100 is reported at 100, not 104.
    offset_ -= 4;
    return Fail("a string of " + std::to_string(length) + " bytes (at most 255)");
  }
  char buffer[kMenuLayoutMaxString + 1] = {};
  if (!Take(buffer, length)) return false;
  buffer[length] = '\0';
  if (hash != nullptr) *hash = CrcString(0, buffer);
  if (text != nullptr) *text = buffer;
  return true;
}

bool CMenuLayoutReader::Enter() {
  if (depth_ >= kMenuLayoutMaxDepth)
    return Fail("widgets nested deeper than " + std::to_string(kMenuLayoutMaxDepth));
  ++depth_;
  return !failed_;
}

bool CMenuLayoutReader::CheckCount(int32_t count, uint32_t record_bytes) {
  if (count <= 0) return !failed_;
  // The product is taken in 64 bits; in 32 bits a large count could wrap to a small size and be
  // accepted.
  if (static_cast<uint64_t>(count) * record_bytes > Left())
    return Fail("a count of " + std::to_string(count) + " records does not fit in the " +
                std::to_string(Left()) + " bytes left");
  return !failed_;
}
