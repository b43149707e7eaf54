#pragma once
// Swizzled (Morton) texel order. In a swizzled level of power-of-two size the
// bits of a texel's x and y (and z for a volume) are interleaved into its
// index, x taking the lowest bit, then y (then z), in turn; once an axis has
// no bits left the others carry on alone. The data tool and the device both
// use these routines, so what one writes the other reads.
#include <cstddef>
#include <cstdint>

namespace platform {

// The interleaving masks of a width x height (x depth) level: texel (x, y, z)
// sits at index Deposit(x, x_mask) | Deposit(y, y_mask) | Deposit(z, z_mask).
struct SwizzleMasks {
  uint32_t x = 0, y = 0, z = 0;
};
SwizzleMasks MakeSwizzleMasks(uint32_t width, uint32_t height, uint32_t depth);

// Texel index of (x, y, z) in a swizzled level with these masks.
uint32_t SwizzledIndex(const SwizzleMasks& masks, uint32_t x, uint32_t y, uint32_t z);

// Linear rows -> swizzled level, and back. `bytes_per_texel` is 1, 2, 4, 8 or
// 16; sizes must be powers of two up to 4096; each buffer must hold what it
// is asked for (`pitch` x (height - 1) + row bytes for the linear one, width x
// height x texel bytes for the swizzled one). False, touching nothing, when a
// check fails.
bool SwizzleRect(const uint8_t* linear, size_t linear_bytes, uint32_t pitch, uint8_t* swizzled,
                 size_t swizzled_bytes, uint32_t width, uint32_t height, uint32_t bytes_per_texel);
bool UnswizzleRect(const uint8_t* swizzled, size_t swizzled_bytes, uint8_t* linear, size_t linear_bytes,
                   uint32_t pitch, uint32_t width, uint32_t height, uint32_t bytes_per_texel);

// The same for a volume level: linear slices of `slice_pitch` bytes, each of
// rows of `row_pitch` bytes.
bool SwizzleBox(const uint8_t* linear, size_t linear_bytes, uint32_t row_pitch, uint32_t slice_pitch,
                uint8_t* swizzled, size_t swizzled_bytes, uint32_t width, uint32_t height, uint32_t depth,
                uint32_t bytes_per_texel);
bool UnswizzleBox(const uint8_t* swizzled, size_t swizzled_bytes, uint8_t* linear, size_t linear_bytes,
                  uint32_t row_pitch, uint32_t slice_pitch, uint32_t width, uint32_t height, uint32_t depth,
                  uint32_t bytes_per_texel);

}  // namespace platform
