/*
 * Shifts values into and out of bytes, so neither host byte order nor buffer alignment matters;
 * callers must supply the 2 or 4 bytes, as no length is checked.
 */
#pragma once
// Little-endian fields of the profile files, read and written byte by byte.
#include <bit>
#include <cstdint>

namespace le {

inline void Put16(uint8_t* out, uint16_t v) {
  out[0] = static_cast<uint8_t>(v);
  out[1] = static_cast<uint8_t>(v >> 8);
}
inline void Put32(uint8_t* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(v >> (8 * i));
}
// Keeps the bit pattern: 1.0f is 0x3F800000, stored as 00 00 80 3F.
inline void PutF32(uint8_t* out, float v) { Put32(out, std::bit_cast<uint32_t>(v)); }
inline uint16_t Get16(const uint8_t* in) { return static_cast<uint16_t>(in[0] | (in[1] << 8)); }
inline uint32_t Get32(const uint8_t* in) {
  uint32_t v = 0;
  // The cast precedes the shift because a byte from 0x80 up, shifted by 24, exceeds a signed int.
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(in[i]) << (8 * i);
  return v;
}
inline float GetF32(const uint8_t* in) { return std::bit_cast<float>(Get32(in)); }

}  // namespace le
