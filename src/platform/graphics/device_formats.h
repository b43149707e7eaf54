#pragma once
// Pixel formats of the graphics device: the device's own format numbers,
// what each one stores, and the renderer's format codes 0 to 23 that map onto
// them.
//
// Storage: "linear" formats are stored row by row with the row pitch rounded
// up to 64 bytes; the other plain formats are stored in swizzled (Morton)
// order, which needs power-of-two sizes; the block-compressed formats store
// 4 x 4 blocks row by row and are not swizzled.
#include <cstddef>
#include <cstdint>

namespace platform {

// Device format numbers.
namespace device_format {
inline constexpr uint32_t kL8 = 0x00;
inline constexpr uint32_t kA1R5G5B5 = 0x02;
inline constexpr uint32_t kA4R4G4B4 = 0x04;
inline constexpr uint32_t kR5G6B5 = 0x05;
inline constexpr uint32_t kA8R8G8B8 = 0x06;
inline constexpr uint32_t kX8R8G8B8 = 0x07;
inline constexpr uint32_t kP8 = 0x0B;
inline constexpr uint32_t kDxt1 = 0x0C;
inline constexpr uint32_t kDxt3 = 0x0E;
inline constexpr uint32_t kDxt5 = 0x0F;
inline constexpr uint32_t kLinearR5G6B5 = 0x11;
inline constexpr uint32_t kLinearA8R8G8B8 = 0x12;
inline constexpr uint32_t kLinearA8 = 0x13;
inline constexpr uint32_t kA8 = 0x19;
inline constexpr uint32_t kLinearR5G6B5Alt = 0x1C;
inline constexpr uint32_t kLinearX8R8G8B8 = 0x1E;
inline constexpr uint32_t kLinearL8 = 0x1F;
inline constexpr uint32_t kLinearYuv = 0x24;
inline constexpr uint32_t kG8B8 = 0x28;
inline constexpr uint32_t kD24S8 = 0x2A;
inline constexpr uint32_t kLinearD24S8 = 0x2E;
inline constexpr uint32_t kLinearD16 = 0x30;
inline constexpr uint32_t kG16B16 = 0x33;
}  // namespace device_format

enum class FormatStorage : uint8_t {
  kUnknown = 0,
  kSwizzled,  // Morton order, power-of-two sizes
  kLinear,    // rows, pitch a multiple of 64 bytes
  kBlock,     // 4 x 4 blocks in rows
};

struct FormatInfo {
  uint32_t format = 0;    // device format number
  const char* name = "";  // for logs
  FormatStorage storage = FormatStorage::kUnknown;
  uint32_t bits = 0;         // bits per texel (block formats: DXT1 4, DXT3 and DXT5 8)
  uint32_t block_bytes = 0;  // bytes per 4 x 4 block (block formats), else 0
  uint32_t alpha_mask = 0, red_mask = 0, green_mask = 0, blue_mask = 0;
  bool depth = false;    // a depth (and stencil) format
  bool palette = false;  // texels index the stage-0 palette
};

// The description of a device format; null for a number the device does not
// know.
const FormatInfo* FindFormatInfo(uint32_t format);
// True for a format the device knows and stores swizzled.
bool IsSwizzledFormat(uint32_t format);
bool IsLinearFormat(uint32_t format);
bool IsBlockFormat(uint32_t format);
bool IsDepthFormat(uint32_t format);
// The formats the device knows, for listing.
size_t KnownFormatCount();
const FormatInfo& KnownFormat(size_t index);

// The renderer's format codes (0 to 23) and their device formats. A code
// above 23 maps to R5G6B5 (0x05); a device format without a code maps back
// to code 3.
inline constexpr uint32_t kFormatCodeCount = 24;
uint32_t DeviceFormatOfCode(uint32_t code);
uint32_t FormatCodeOfDevice(uint32_t format);

// The format that a depth surface's memory reads as when sampled as colour
// (linear D24S8 as linear A8R8G8B8, linear D16 as linear R5G6B5); any other
// format reads as itself.
uint32_t ColourViewFormat(uint32_t format);

// Bytes of one row of `width` texels: bits x width / 8, rounded up to 64 for
// linear formats; for block formats one row of blocks (width / 4, at least 1).
// 0 for an unknown format.
uint32_t RowPitch(uint32_t format, uint32_t width);

}  // namespace platform
