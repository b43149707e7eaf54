#pragma once
// 32-bit ARGB pictures into the device's texel formats: the inverse of the
// device's texel codec (platform/graphics/texel_decode.h). The data tool
// encodes its sample textures with it; what it writes the device decodes.
//
// - Plain formats: each channel narrowed to its mask's width with rounding;
//   a format whose red, green and blue share one mask (L8) stores the
//   luminance (0.299 R + 0.587 G + 0.114 B in integers).
// - Palette formats (P8): the index of the nearest entry of the stage-0
//   palette (StagePaletteEntry), which the device keeps bound to stage 0.
// - Block formats (DXT1, DXT3, DXT5): our own block encoder. The two colour
//   end points are the block's two texels farthest apart; every texel takes
//   the nearest of the four colours as the device decodes them. DXT1 keeps
//   c0 > c1 (four colours) unless a texel's alpha is below 128, when the
//   block uses the three-colour mode and those texels become transparent
//   black. DXT3 stores alpha in 4 bits rounded; DXT5 interpolates between
//   the block's highest and lowest alpha.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Entry `index` (0 to 255) of the stage-0 palette: alpha ((i >> 6) & 3) x 85,
// red (i & 3) x 85, green ((i >> 2) & 3) x 85, blue ((i >> 4) & 3) x 85.
uint32_t StagePaletteEntry(uint32_t index);
// The whole palette, 256 entries.
const uint32_t* StagePalette();
// The index of the entry nearest `argb` (each channel rounded to the nearest
// of 0, 85, 170, 255).
uint8_t NearestStagePaletteIndex(uint32_t argb);

// One ARGB texel as a texel of a plain device format (8, 16 or 32 bits); 0
// for a format without channels to fill.
uint32_t ArgbToTexel(uint32_t format, uint32_t argb);

// One 4 x 4 block of ARGB texels (row by row) as a block of `format`
// (device_format::kDxt1, kDxt3 or kDxt5): 8 or 16 bytes. False for another
// format.
bool EncodeDxtBlock(uint32_t format, const uint32_t texels[16], uint8_t* block);

// One level of width x height ARGB texels (rows of `pitch` texels) in the
// device's storage of `format`: swizzled (power-of-two sides), linear rows
// (pitch rounded up to 64 bytes) or rows of 4 x 4 blocks (edge blocks
// repeat the level's last row and column). False with `error` for a format
// the device does not know, a depth format, or sizes it cannot hold.
bool EncodeTextureLevel(uint32_t format, const uint32_t* argb, uint32_t width, uint32_t height,
                        uint32_t pitch, std::vector<uint8_t>* out, std::string* error);
