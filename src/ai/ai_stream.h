#pragma once
// Small helpers of the AI's saved forms.
#include <cstdint>
#include <cstring>

#include "core/serial/bit_stream.h"

// The bits a reader can still take from the stream.
inline uint32_t StreamBitsLeft(const CBitStream& stream) {
  const uint32_t size = stream.GetSize();
  const uint32_t position = stream.GetPosition();
  return position < size ? size - position : 0;
}

// The 32-bit pattern of a float, as checksums fold it in.
inline uint32_t FloatBits(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}
