#pragma once
// The device's 20-byte texture header, as level packages store it and the
// data tool writes it: five little-endian words {common, data, lock, format,
// size}.
//
//   common  bits 0-15 reference count, bits 16-18 resource type (4 texture,
//           5 surface), bit 24 set when the device made the header. Level
//           textures waiting for pack data carry kTextureAwaitingPack,
//           filled ones kTextureFilled.
//   data    offset of the texels (in a package: into its graphics block).
//   lock    0.
//   format  bit 2 cube map; bits 4-7 dimensions (2, or 3 for a volume);
//           bits 8-15 device format; bits 16-19 level count; for swizzled
//           and block formats bits 20-23, 24-27 and 28-31 the base-2
//           logarithms of width, height and depth.
//   size    linear formats only (0 otherwise): width - 1 in bits 0-11,
//           height - 1 in bits 12-23, pitch / 64 - 1 in bits 24-31.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/graphics/texture_layout.h"

namespace platform {

inline constexpr uint32_t kTextureHeaderSize = 20;

inline constexpr uint32_t kResourceTypeShift = 16;
inline constexpr uint32_t kResourceTypeMask = 0x00070000u;
inline constexpr uint32_t kResourceTypeTexture = 4;
inline constexpr uint32_t kResourceTypeSurface = 5;
// Buffers of this type hold their data word unmasked (an address in CPU
// memory, not in the device's range).
inline constexpr uint32_t kResourceTypeCpuBuffer = 2;
inline constexpr uint32_t kCommonMadeByDevice = 0x01000000u;
inline constexpr uint32_t kCommonNewTexture = 0x00040001u;  // a texture, one reference
inline constexpr uint32_t kCommonNewSurface = 0x00050001u;  // a surface, one reference

inline constexpr uint32_t kHeaderFormatCube = 0x4;

struct TextureHeader {
  uint32_t common = 0;
  uint32_t data = 0;
  uint32_t lock = 0;
  uint32_t format = 0;
  uint32_t size = 0;
};

TextureHeader ReadTextureHeader(const uint8_t* bytes);  // kTextureHeaderSize bytes
void WriteTextureHeader(const TextureHeader& header, uint8_t* bytes);

// The format and size words of `desc` (common kCommonNewTexture, data and
// lock 0). False with `error` set when the desc cannot be stored.
bool EncodeTextureHeader(const TextureDesc& desc, TextureHeader* out, std::string* error);

// The texture a header describes. False with `error` set for a header that
// names an unknown format, a bad size, level count or dimension, or a
// combination the device cannot hold; `out` is then untouched.
bool DecodeTextureHeader(const TextureHeader& header, TextureDesc* out, std::string* error);

// DecodeTextureHeader, then a check that `available` bytes hold all of the
// texture's levels and faces.
bool DecodeTextureHeaderFor(const TextureHeader& header, uint64_t available, TextureDesc* out,
                            std::string* error);

// The resource type of a common word (bits 16-18).
inline uint32_t ResourceTypeOf(uint32_t common) { return (common & kResourceTypeMask) >> kResourceTypeShift; }

}  // namespace platform
