/*
 * Moves and copies within a borrowed block of bytes, keeping the position between 0 and the size,
 * so that Read's subtraction cannot wrap.
 */
#include "core/files/stream_reader.h"

#include <cstring>

int32_t CMemoryReader::Seek(int32_t delta) {
  // Added in 64 bits, so a large delta cannot overflow before it is clamped.
  int64_t target = int64_t{position_} + delta;
  if (target < 0) target = 0;
  if (target > int64_t{size_}) target = size_;
  position_ = static_cast<uint32_t>(target);
  return static_cast<int32_t>(position_);
}

uint32_t CMemoryReader::Read(void* buffer, uint32_t count) {
  const uint32_t left = size_ - position_;
  const uint32_t n = count < left ? count : left;
  if (n > 0 && buffer) std::memcpy(buffer, begin_ + position_, n);
  position_ += (buffer ? n : 0);
  return buffer ? n : 0;
}
