#pragma once
// Between the device's texture memory and OpenGL textures. Every colour
// texture lives in OpenGL as 8-bit RGBA: uploads decode the device's texels
// (unswizzled, DXT blocks and palette indices expanded, 16-bit and 8-bit
// channels widened) to ARGB; read-backs of what was drawn into a target pack
// ARGB into the target's own format and texel order. Depth surfaces keep
// their 24-bit depth and 8-bit stencil words both ways.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/graphics/texture_layout.h"

namespace platform {

// Packs rows of ARGB pixels (`width` x `height`, `argb_pitch` pixels a row,
// top row first) into level 0 of a flat texture of `desc` in `memory`, in
// its format and texel order. Formats without alpha keep the alpha bits
// already in memory. False, touching nothing, for a format that cannot be
// drawn into (block, palette and two-channel formats) or memory too small.
bool PackArgbLevel(const TextureDesc& desc, const uint32_t* argb, uint32_t width, uint32_t height,
                   uint32_t argb_pitch, uint8_t* memory, size_t bytes);

// One ARGB pixel in a plain colour format: each channel narrowed to its mask
// (luminance from red); 0 when the format has no channels.
uint32_t PackArgbTexel(uint32_t format, uint32_t argb);

// True for formats the backend can draw into: the plain colour formats of 8,
// 16 and 32 bits and the depth formats.
bool IsDrawableFormat(uint32_t format);

}  // namespace platform
