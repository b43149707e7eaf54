/*
 * Translates between a TextureDesc and the five-word header. Encoding checks the desc first, so
 * each field is known to fit its bits and is shifted into place without masking. Decoding unpacks
 * into a local desc, refuses what the bit fields alone show to be wrong, and leaves the remaining
 * rules to the same CheckTextureDesc. The caller's output is written as the last step, so a
 * refused input leaves it as it was. The format's storage decides whether the size lies in the
 * size word or as logarithms in the format word.
 */
#include "platform/graphics/texture_header.h"

#include <cstdio>

#include "platform/graphics/device_formats.h"
#include "platform/graphics/texture_error.h"

namespace platform {

namespace {

// Built byte by byte, so neither the host's byte order nor the pointer's alignment matters. The
// bytes are widened first because a high byte shifted by 24 may not fit a signed int.
uint32_t Get32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Rounds down and gives 0 for both 0 and 1. It is exact for the powers of two EncodeTextureHeader
// passes: 256 gives 8.
uint32_t Log2(uint32_t v) {
  uint32_t n = 0;
  while (v > 1) {
    v >>= 1;
    ++n;
  }
  return n;
}

constexpr uint32_t kKnownFormatBits = 0xFFFFFFF4u;  // bits 0, 1 and 3 stay clear

}  // namespace

TextureHeader ReadTextureHeader(const uint8_t* bytes) {
  return {Get32(bytes), Get32(bytes + 4), Get32(bytes + 8), Get32(bytes + 12), Get32(bytes + 16)};
}

void WriteTextureHeader(const TextureHeader& header, uint8_t* bytes) {
  Put32(bytes, header.common);
  Put32(bytes + 4, header.data);
  Put32(bytes + 8, header.lock);
  Put32(bytes + 12, header.format);
  Put32(bytes + 16, header.size);
}

bool EncodeTextureHeader(const TextureDesc& desc, TextureHeader* out, std::string* error) {
  if (!CheckTextureDesc(desc, error)) return false;
  TextureHeader header;
  header.common = kCommonNewTexture;
  const bool volume = desc.kind == TextureKind::kVolume;
  header.format = (desc.kind == TextureKind::kCube ? kHeaderFormatCube : 0u) | (volume ? 3u : 2u) << 4 |
                  desc.format << 8 | desc.levels << 16;
  if (IsLinearFormat(desc.format)) {
    // Sizes are stored less one so that 4096 fits 12 bits as 0xFFF; likewise a pitch of 16384
    // becomes 255 in 8 bits.
    const uint32_t pitch = TexturePitch(desc);
    header.size = (desc.width - 1) | (desc.height - 1) << 12 | (pitch / 64 - 1) << 24;
  } else {
    // A flat 256 x 64 texture adds 8 << 20 and 6 << 24, together 0x06800000.
    header.format |= Log2(desc.width) << 20 | Log2(desc.height) << 24 | Log2(desc.depth) << 28;
  }
  *out = header;
  return true;
}

bool DecodeTextureHeader(const TextureHeader& header, TextureDesc* out, std::string* error) {
  const uint32_t type = ResourceTypeOf(header.common);
  if (type != kResourceTypeTexture && type != kResourceTypeSurface)
    return TextureError(error, "common word 0x%X is not a texture or surface", header.common);
  const uint32_t word = header.format;
  if ((word & ~kKnownFormatBits) != 0)
    return TextureError(error, "format word 0x%X has reserved bits set", word);
  TextureDesc desc;
  desc.format = (word >> 8) & 0xFF;
  desc.levels = (word >> 16) & 0xF;
  const uint32_t dimensions = (word >> 4) & 0xF;
  const bool cube = (word & kHeaderFormatCube) != 0;
  if (dimensions != 2 && dimensions != 3)
    return TextureError(error, "format word 0x%X has %u dimensions", word, dimensions);
  if (cube && dimensions == 3)
    return TextureError(error, "format word 0x%X is a cube map of three dimensions", word);
  desc.kind = cube ? TextureKind::kCube : dimensions == 3 ? TextureKind::kVolume : TextureKind::kFlat;
  const FormatInfo* info = FindFormatInfo(desc.format);
  if (!info)
    return TextureError(error, "format word 0x%X names unknown device format 0x%X", word, desc.format);
  if (info->storage == FormatStorage::kLinear) {
    if ((word >> 20) != 0)
      return TextureError(error, "linear format word 0x%X carries logarithmic sizes", word);
    desc.width = (header.size & 0xFFF) + 1;
    desc.height = ((header.size >> 12) & 0xFFF) + 1;
    desc.pitch = ((header.size >> 24) + 1) * 64;
    desc.depth = 1;
  } else {
    if (header.size != 0)
      return TextureError(error, "size word 0x%X on a swizzled or block format", header.size);
    const uint32_t lw = (word >> 20) & 0xF, lh = (word >> 24) & 0xF, ld = word >> 28;
    // Four bits can hold up to 15, so the logarithms are bounded here at 12 (4096) and 10 (1024).
    if (lw > 12 || lh > 12 || ld > 10)
      return TextureError(error, "format word 0x%X gives a size beyond 4096", word);
    if (dimensions == 2 && ld != 0) return TextureError(error, "flat format word 0x%X carries a depth", word);
    desc.width = 1u << lw;
    desc.height = 1u << lh;
    desc.depth = 1u << ld;
  }
  // Refuses what the fields can still express: a level count of 0 or beyond the chain, a linear
  // volume, or a cube face that is not square.
  if (!CheckTextureDesc(desc, error)) return false;
  *out = desc;
  return true;
}

bool DecodeTextureHeaderFor(const TextureHeader& header, uint64_t available, TextureDesc* out,
                            std::string* error) {
  TextureDesc desc;
  if (!DecodeTextureHeader(header, &desc, error)) return false;
  // header.data is not looked at, so `available` has to count from the first texel.
  const uint64_t needed = TextureByteSize(desc);
  if (needed > available)
    return TextureError(error, "texture of %u x %u, %u levels, format 0x%X needs %llu bytes, %llu given",
                        desc.width, desc.height, desc.levels, desc.format,
                        static_cast<unsigned long long>(needed), static_cast<unsigned long long>(available));
  *out = desc;
  return true;
}

}  // namespace platform
