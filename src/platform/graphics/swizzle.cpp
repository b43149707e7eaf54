/*
 * Reorders texels between linear rows and swizzled order, for flat levels and volumes. The
 * rectangle calls are boxes of depth 1, and both box calls validate sizes and buffers before one
 * shared walk copies the texels, so a refused call writes nothing. The walk takes its bit layout
 * from the same masks that the single-texel index uses, so the two agree on where a texel sits. No
 * state is kept between calls.
 */
#include "platform/graphics/swizzle.h"

#include <cstring>

#include "platform/graphics/texture_layout.h"

namespace platform {

namespace {

bool IsPowerOfTwo(uint32_t v) { return v != 0 && (v & (v - 1)) == 0; }

// Spreads the low bits of value over the set bits of mask, lowest first. Each round takes the
// lowest mask bit with mask & -mask, then clears it. Value 5 (101) with mask 010101 gives 010001,
// which is 17. Value bits beyond the mask's count are dropped.
uint32_t Deposit(uint32_t value, uint32_t mask) {
  uint32_t out = 0;
  for (uint32_t bit = 1; mask != 0; bit <<= 1) {
    if (value & bit) out |= mask & (0u - mask);
    mask &= mask - 1;
  }
  return out;
}

bool TexelBytesOk(uint32_t n) { return n == 1 || n == 2 || n == 4 || n == 8 || n == 16; }

// Zero is not a power of two, so what passes has every size at least 1 and the later height - 1
// and depth - 1 cannot wrap.
bool SizesOk(uint32_t width, uint32_t height, uint32_t depth, uint32_t bytes_per_texel) {
  return IsPowerOfTwo(width) && IsPowerOfTwo(height) && IsPowerOfTwo(depth) && width <= kMaxTextureEdge &&
         height <= kMaxTextureEdge && depth <= kMaxVolumeDepth && TexelBytesOk(bytes_per_texel);
}

// Copies one texel of n bytes (n a power of two up to 16).
inline void CopyTexel(uint8_t* to, const uint8_t* from, uint32_t n) {
  switch (n) {
    case 1:
      *to = *from;
      break;
    case 2:
      std::memcpy(to, from, 2);
      break;
    case 4:
      std::memcpy(to, from, 4);
      break;
    case 8:
      std::memcpy(to, from, 8);
      break;
    default:
      // Relies on SizesOk having refused other sizes; any unlisted n would copy 16 bytes.
      std::memcpy(to, from, 16);
      break;
  }
}

// Walks every texel of a box, calling copy(linear byte offset, swizzled byte
// offset).
template <bool kToSwizzled>
void Walk(const uint8_t* from, uint8_t* to, uint32_t row_pitch, uint32_t slice_pitch, uint32_t width,
          uint32_t height, uint32_t depth, uint32_t n) {
  const SwizzleMasks m = MakeSwizzleMasks(width, height, depth);
  uint32_t z_off = 0;
  for (uint32_t z = 0; z < depth; ++z) {
    uint32_t y_off = 0;
    for (uint32_t y = 0; y < height; ++y) {
      const size_t row = size_t{slice_pitch} * z + size_t{row_pitch} * y;
      const uint32_t yz = y_off | z_off;
      uint32_t x_off = 0;
      for (uint32_t x = 0; x < width; ++x) {
        const size_t swizzled = size_t{x_off | yz} * n;
        const size_t linear = row + size_t{x} * n;
        if constexpr (kToSwizzled) {
          CopyTexel(to + swizzled, from + linear, n);
        } else {
          CopyTexel(to + linear, from + swizzled, n);
        }
        // Steps to the next x without depositing it afresh: subtracting the mask carries across
        // the bits that belong to the other axes, and the AND removes them again. With mask 0101
        // the offsets run 0, 1, 4, 5 and then back to 0. An axis of size 1 has mask 0 and stays at
        // 0. The y and z steps work alike.
        x_off = (x_off - m.x) & m.x;
      }
      y_off = (y_off - m.y) & m.y;
    }
    z_off = (z_off - m.z) & m.z;
  }
}

bool LinearFits(size_t linear_bytes, uint32_t row_pitch, uint32_t slice_pitch, uint32_t width,
                uint32_t height, uint32_t depth, uint32_t n) {
  const uint64_t row = uint64_t{width} * n;
  if (row_pitch < row) return false;
  if (depth > 1 && slice_pitch < uint64_t{row_pitch} * height) return false;
  // The last row needs only its texels, not a full pitch: 4 x 2 texels of 4 bytes at pitch 32 need
  // 32 + 16 = 48 bytes. The 64-bit sums keep large pitches from wrapping.
  const uint64_t need = uint64_t{slice_pitch} * (depth - 1) + uint64_t{row_pitch} * (height - 1) + row;
  return need <= linear_bytes;
}

}  // namespace

SwizzleMasks MakeSwizzleMasks(uint32_t width, uint32_t height, uint32_t depth) {
  SwizzleMasks m;
  uint32_t bit = 1, xs = 1, ys = 1, zs = 1;
  // Each round gives one index bit to every axis that still needs one. For 8 x 2 the order is x,
  // y, x, x, so the x mask is 1101 and the y mask 0010, and texel (3, 1) lands at 5 | 2 = 7. The
  // test on bit ends the loop once all 32 index bits are used.
  while ((xs < width || ys < height || zs < depth) && bit != 0) {
    if (xs < width) {
      m.x |= bit;
      bit <<= 1;
      xs <<= 1;
    }
    if (ys < height) {
      m.y |= bit;
      bit <<= 1;
      ys <<= 1;
    }
    if (zs < depth) {
      m.z |= bit;
      bit <<= 1;
      zs <<= 1;
    }
  }
  return m;
}

uint32_t SwizzledIndex(const SwizzleMasks& masks, uint32_t x, uint32_t y, uint32_t z) {
  return Deposit(x, masks.x) | Deposit(y, masks.y) | Deposit(z, masks.z);
}

bool SwizzleRect(const uint8_t* linear, size_t linear_bytes, uint32_t pitch, uint8_t* swizzled,
                 size_t swizzled_bytes, uint32_t width, uint32_t height, uint32_t bytes_per_texel) {
  // With depth 1 the slice pitch is only ever multiplied by 0, so its value does not affect the
  // result.
  return SwizzleBox(linear, linear_bytes, pitch, pitch * height, swizzled, swizzled_bytes, width, height, 1,
                    bytes_per_texel);
}

bool UnswizzleRect(const uint8_t* swizzled, size_t swizzled_bytes, uint8_t* linear, size_t linear_bytes,
                   uint32_t pitch, uint32_t width, uint32_t height, uint32_t bytes_per_texel) {
  return UnswizzleBox(swizzled, swizzled_bytes, linear, linear_bytes, pitch, pitch * height, width, height, 1,
                      bytes_per_texel);
}

bool SwizzleBox(const uint8_t* linear, size_t linear_bytes, uint32_t row_pitch, uint32_t slice_pitch,
                uint8_t* swizzled, size_t swizzled_bytes, uint32_t width, uint32_t height, uint32_t depth,
                uint32_t bytes_per_texel) {
  if (!linear || !swizzled || !SizesOk(width, height, depth, bytes_per_texel)) return false;
  if (uint64_t{width} * height * depth * bytes_per_texel > swizzled_bytes) return false;
  if (!LinearFits(linear_bytes, row_pitch, slice_pitch, width, height, depth, bytes_per_texel)) return false;
  Walk<true>(linear, swizzled, row_pitch, slice_pitch, width, height, depth, bytes_per_texel);
  return true;
}

bool UnswizzleBox(const uint8_t* swizzled, size_t swizzled_bytes, uint8_t* linear, size_t linear_bytes,
                  uint32_t row_pitch, uint32_t slice_pitch, uint32_t width, uint32_t height, uint32_t depth,
                  uint32_t bytes_per_texel) {
  if (!linear || !swizzled || !SizesOk(width, height, depth, bytes_per_texel)) return false;
  if (uint64_t{width} * height * depth * bytes_per_texel > swizzled_bytes) return false;
  if (!LinearFits(linear_bytes, row_pitch, slice_pitch, width, height, depth, bytes_per_texel)) return false;
  Walk<false>(swizzled, linear, row_pitch, slice_pitch, width, height, depth, bytes_per_texel);
  return true;
}

}  // namespace platform
