/*
 * Answers questions about pixel formats from two constant tables: one describes each device
 * format, the other maps the renderer's codes to device formats. The storage and depth tests and
 * RowPitch look the format up through FindFormatInfo, so a new format needs a row in the first
 * table before they recognise it. The code conversions use the second table alone, with R5G6B5 as
 * the answer for whatever has no entry.
 */
#include "platform/graphics/device_formats.h"

namespace platform {

namespace {

using S = FormatStorage;
namespace f = device_format;

// {format, name, storage, bits, block bytes, A, R, G, B masks, depth, palette}
constexpr FormatInfo kFormats[] = {
    {f::kL8, "L8", S::kSwizzled, 8, 0, 0, 0xFF, 0xFF, 0xFF, false, false},
    {f::kA1R5G5B5, "A1R5G5B5", S::kSwizzled, 16, 0, 0x8000, 0x7C00, 0x03E0, 0x001F, false, false},
    {f::kA4R4G4B4, "A4R4G4B4", S::kSwizzled, 16, 0, 0xF000, 0x0F00, 0x00F0, 0x000F, false, false},
    {f::kR5G6B5, "R5G6B5", S::kSwizzled, 16, 0, 0, 0xF800, 0x07E0, 0x001F, false, false},
    {f::kA8R8G8B8, "A8R8G8B8", S::kSwizzled, 32, 0, 0xFF000000u, 0x00FF0000, 0x0000FF00, 0x000000FF, false,
     false},
    {f::kX8R8G8B8, "X8R8G8B8", S::kSwizzled, 32, 0, 0, 0x00FF0000, 0x0000FF00, 0x000000FF, false, false},
    {f::kP8, "P8", S::kSwizzled, 8, 0, 0, 0, 0, 0, false, true},
    {f::kDxt1, "DXT1", S::kBlock, 4, 8, 0, 0, 0, 0, false, false},
    {f::kDxt3, "DXT3", S::kBlock, 8, 16, 0, 0, 0, 0, false, false},
    {f::kDxt5, "DXT5", S::kBlock, 8, 16, 0, 0, 0, 0, false, false},
    {f::kLinearR5G6B5, "LIN_R5G6B5", S::kLinear, 16, 0, 0, 0xF800, 0x07E0, 0x001F, false, false},
    {f::kLinearA8R8G8B8, "LIN_A8R8G8B8", S::kLinear, 32, 0, 0xFF000000u, 0x00FF0000, 0x0000FF00, 0x000000FF,
     false, false},
    {f::kLinearA8, "LIN_A8", S::kLinear, 8, 0, 0xFF, 0, 0, 0, false, false},
    {f::kA8, "A8", S::kSwizzled, 8, 0, 0xFF, 0, 0, 0, false, false},
    {f::kLinearR5G6B5Alt, "LIN_R5G6B5_ALT", S::kLinear, 16, 0, 0, 0xF800, 0x07E0, 0x001F, false, false},
    {f::kLinearX8R8G8B8, "LIN_X8R8G8B8", S::kLinear, 32, 0, 0, 0x00FF0000, 0x0000FF00, 0x000000FF, false,
     false},
    {f::kLinearL8, "LIN_L8", S::kLinear, 8, 0, 0xFF, 0, 0, 0, false, false},
    {f::kLinearYuv, "LIN_YUY2", S::kLinear, 16, 0, 0, 0, 0, 0, false, false},
    {f::kG8B8, "G8B8", S::kSwizzled, 16, 0, 0, 0xFF00, 0x00FF, 0, false, false},
    {f::kD24S8, "D24S8", S::kSwizzled, 32, 0, 0, 0, 0, 0, true, false},
    {f::kLinearD24S8, "LIN_D24S8", S::kLinear, 32, 0, 0, 0, 0, 0, true, false},
    {f::kLinearD16, "LIN_D16", S::kLinear, 16, 0, 0, 0, 0, 0, true, false},
    {f::kG16B16, "G16B16", S::kSwizzled, 32, 0, 0, 0xFFFF0000u, 0x0000FFFF, 0, false, false},
};

// The renderer's codes 0..23.
constexpr uint32_t kCodeToDevice[kFormatCodeCount] = {
    f::kA8R8G8B8,     f::kA1R5G5B5,
    f::kA4R4G4B4,     f::kR5G6B5,
    f::kX8R8G8B8,     f::kLinearD16,
    f::kLinearD24S8,  f::kLinearA8R8G8B8,
    f::kDxt1,         f::kR5G6B5,
    f::kDxt3,         f::kR5G6B5,
    f::kDxt5,         f::kA8,
    f::kLinearR5G6B5, f::kLinearX8R8G8B8,
    f::kG8B8,         f::kLinearR5G6B5Alt,
    f::kL8,           f::kG16B16,
    f::kLinearYuv,    f::kLinearA8,
    f::kLinearL8,     f::kP8,
};

}  // namespace

// Scans the table row by row, so the order of rows has no effect on the result. The pointer refers
// to static data and stays valid for the whole run.
const FormatInfo* FindFormatInfo(uint32_t format) {
  for (const FormatInfo& info : kFormats)
    if (info.format == format) return &info;
  return nullptr;
}

// An unknown number gives false here and in the three tests below, so a false answer does not
// prove that the format has some other storage.
bool IsSwizzledFormat(uint32_t format) {
  const FormatInfo* info = FindFormatInfo(format);
  return info && info->storage == FormatStorage::kSwizzled;
}
bool IsLinearFormat(uint32_t format) {
  const FormatInfo* info = FindFormatInfo(format);
  return info && info->storage == FormatStorage::kLinear;
}
bool IsBlockFormat(uint32_t format) {
  const FormatInfo* info = FindFormatInfo(format);
  return info && info->storage == FormatStorage::kBlock;
}
bool IsDepthFormat(uint32_t format) {
  const FormatInfo* info = FindFormatInfo(format);
  return info && info->depth;
}

size_t KnownFormatCount() { return sizeof(kFormats) / sizeof(kFormats[0]); }
// An index past the end gives the first row, L8, so callers should stop at KnownFormatCount.
const FormatInfo& KnownFormat(size_t index) { return kFormats[index < KnownFormatCount() ? index : 0]; }

uint32_t DeviceFormatOfCode(uint32_t code) {
  return code < kFormatCodeCount ? kCodeToDevice[code] : f::kR5G6B5;
}

// Not a full inverse of DeviceFormatOfCode: codes 3, 9 and 11 all map to R5G6B5, which comes back
// as 3, so code 9 does not survive a round trip.
uint32_t FormatCodeOfDevice(uint32_t format) {
  if (format == f::kR5G6B5) return 3;
  for (uint32_t code = 0; code < kFormatCodeCount; ++code)
    if (kCodeToDevice[code] == format) return code;
  // Of the formats in the table above, swizzled D24S8 is the one without a code, so it ends here.
  return 3;
}

// Only the two linear depth formats change; swizzled D24S8 is returned as it is.
uint32_t ColourViewFormat(uint32_t format) {
  if (format == f::kLinearD24S8) return f::kLinearA8R8G8B8;
  if (format == f::kLinearD16) return f::kLinearR5G6B5;
  return format;
}

uint32_t RowPitch(uint32_t format, uint32_t width) {
  const FormatInfo* info = FindFormatInfo(format);
  if (!info) return 0;
  if (info->storage == FormatStorage::kBlock) {
    // Levels narrower than a block still occupy a whole one: a DXT1 row 2 texels wide takes 8
    // bytes, and one 64 texels wide takes 16 blocks, or 128 bytes.
    const uint32_t blocks = width / 4 ? width / 4 : 1;
    return blocks * info->block_bytes;
  }
  // The product is formed in 64 bits because bits times width can exceed 32 bits for a large
  // width.
  const uint64_t bytes = (uint64_t{info->bits} * width + 7) / 8;
  // A 16-bit linear row of 100 texels holds 200 bytes and gets a pitch of 256; the swizzled format
  // of the same size stays at 200.
  if (info->storage == FormatStorage::kLinear) return static_cast<uint32_t>((bytes + 63) / 64 * 64);
  return static_cast<uint32_t>(bytes);
}

}  // namespace platform
