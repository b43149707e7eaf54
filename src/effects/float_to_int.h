#pragma once
// Float-to-integer conversions that cannot overflow: NaN gives 0 and a value
// beyond the target type's range takes the nearest bound. Packed vertex
// fields, colour bytes and grid sizes derived from level data go through
// these.
#include <cmath>
#include <cstdint>
#include <limits>

// Truncated toward zero, as a plain cast would, but saturating.
template <class Int>
Int SaturatingTruncate(float value) {
  using Limits = std::numeric_limits<Int>;
  if (std::isnan(value)) return 0;
  if (value <= static_cast<float>(Limits::min())) return Limits::min();
  if (value >= static_cast<float>(Limits::max())) return Limits::max();
  return static_cast<Int>(value);
}

// Rounded to the nearest integer, halves to even, saturating.
template <class Int>
Int SaturatingRoundHalfEven(float value) {
  if (std::isnan(value)) return 0;
  return SaturatingTruncate<Int>(std::nearbyint(value));
}

// A value 0..1 as a byte: times 255, truncated; out-of-range values and NaN
// saturate.
inline uint8_t UnitToByte(float value) { return SaturatingTruncate<uint8_t>(value * 255.0f); }

// A texture coordinate as a signed 16-bit value of 2048 units a texture
// width: t x 2047.96875 - 0.5, truncated, saturating.
inline int16_t PackTextureCoordinate16(float t) { return SaturatingTruncate<int16_t>(t * 2047.96875f - 0.5f); }
