#pragma once
// Texels to 32-bit ARGB (0xAARRGGBB): block-compressed DXT1, DXT3 and DXT5
// blocks, 8-bit palette indices, and whole texture levels of any format the
// device knows. Every routine checks its sizes against the bytes it is given
// and returns false (writing nothing) when they do not fit.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/graphics/texture_layout.h"

namespace platform {

inline constexpr uint32_t kDxt1BlockBytes = 8;
inline constexpr uint32_t kDxt35BlockBytes = 16;

// One 4 x 4 block of `format` (device_format::kDxt1, kDxt3 or kDxt5) to 16
// texels, row by row. False for another format.
bool DecodeDxtBlock(uint32_t format, const uint8_t* block, uint32_t out[16]);

// A width x height level of blocks (rows of max(1, (width + 3) / 4) blocks) to
// `out`, `out_pitch` texels a row; texels of edge blocks beyond the level are
// dropped.
bool DecodeDxt(uint32_t format, const uint8_t* blocks, size_t bytes, uint32_t width, uint32_t height,
               uint32_t* out, size_t out_texels, uint32_t out_pitch);

// Palette indices to ARGB through a palette of `palette_entries` entries; an
// index beyond the palette fails.
bool ExpandPalette(const uint8_t* indices, size_t count, const uint32_t* palette, size_t palette_entries,
                   uint32_t* out, size_t out_texels);

// One packed texel of a plain (not block, not palette) format to ARGB: each
// channel widened from its mask to 8 bits by repeating its top bits; formats
// without alpha read as opaque; luminance fills red, green and blue; depth
// formats read as their raw word.
uint32_t TexelToArgb(uint32_t format, uint32_t texel);

// Level `level` of face `face` of a texture (its bytes from the first level
// on) to width x height x depth ARGB texels in linear order. Palette formats
// need a 256-entry palette.
bool DecodeTextureLevel(const TextureDesc& desc, uint32_t level, uint32_t face, const uint8_t* data,
                        size_t bytes, const uint32_t* palette, std::vector<uint32_t>* out,
                        std::string* error);

}  // namespace platform
