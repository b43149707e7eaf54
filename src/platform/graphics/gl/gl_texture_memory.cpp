/*
 * Converts 32-bit ARGB pixels into the bytes of a device texture, in that texture's own format and
 * texel order. PackArgbLevel drives the work: it turns unsuitable targets away through
 * IsDrawableFormat, then narrows each pixel with PackArgbTexel. Linear textures are written in
 * place, while swizzled ones are built as plain rows in a scratch buffer and reordered at the end.
 * No state is kept between calls.
 */
#include "platform/graphics/gl/gl_texture_memory.h"

#include <bit>
#include <cstring>

#include "platform/graphics/device_formats.h"
#include "platform/graphics/swizzle.h"

namespace platform {

namespace {

// Keeps the top bits of the 8-bit value and moves them under the mask, which must be one unbroken
// run of bits. With mask 0xF800 the shift is 11 and the width 5, so 0xFF becomes 0x1F and then
// 0xF800. Low bits are cut off, not rounded.
uint32_t PackChannel(uint32_t value8, uint32_t mask) {
  // An empty mask would give a shift of 32, which is undefined for a 32-bit value.
  if (mask == 0) return 0;
  const uint32_t shift = static_cast<uint32_t>(std::countr_zero(mask));
  const uint32_t width = static_cast<uint32_t>(std::popcount(mask));
  const uint32_t field = width >= 8 ? value8 << (width - 8) : value8 >> (8 - width);
  return (field << shift) & mask;
}

}  // namespace

bool IsDrawableFormat(uint32_t format) {
  const FormatInfo* info = FindFormatInfo(format);
  if (info == nullptr) return false;
  if (info->depth) return true;
  if (info->storage == FormatStorage::kBlock || info->storage == FormatStorage::kUnknown || info->palette) return false;
  if (info->bits != 8 && info->bits != 16 && info->bits != 32) return false;
  // Plain colour: red, green and blue all present (or luminance), or alpha alone.
  const bool rgb = info->red_mask != 0 && info->green_mask != 0 && info->blue_mask != 0;
  const bool alpha_only = info->red_mask == 0 && info->green_mask == 0 && info->blue_mask == 0 && info->alpha_mask != 0;
  return rgb || alpha_only;
}

uint32_t PackArgbTexel(uint32_t format, uint32_t argb) {
  const FormatInfo* info = FindFormatInfo(format);
  if (info == nullptr) return 0;
  const uint32_t a = argb >> 24, r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
  // Three equal masks share the same bits, so OR-ing red, green and blue together would mix them;
  // red alone stands for the grey.
  const bool luminance = info->red_mask != 0 && info->red_mask == info->green_mask && info->red_mask == info->blue_mask;
  if (luminance) return PackChannel(r, info->red_mask) | PackChannel(a, info->alpha_mask);
  return PackChannel(a, info->alpha_mask) | PackChannel(r, info->red_mask) | PackChannel(g, info->green_mask) |
         PackChannel(b, info->blue_mask);
}

bool PackArgbLevel(const TextureDesc& desc, const uint32_t* argb, uint32_t width, uint32_t height,
                   uint32_t argb_pitch, uint8_t* memory, size_t bytes) {
  const FormatInfo* info = FindFormatInfo(desc.format);
  TextureLevel level;
  if (info == nullptr || info->depth || !IsDrawableFormat(desc.format) || desc.kind != TextureKind::kFlat ||
      !FindTextureLevel(desc, 0, 0, &level) || level.offset + level.bytes > bytes || width < level.width ||
      height < level.height || argb_pitch < level.width)
    return false;
  const uint32_t n = info->bits / 8;
  // Only 4-byte formats without alpha preserve their top byte; in the others, bits outside the
  // masks are written as 0.
  const uint32_t keep = info->alpha_mask == 0 && n == 4 ? 0xFF000000u : 0u;
  const bool swizzled = info->storage == FormatStorage::kSwizzled;
  // Linear rows first (the level's own pitch, or tight rows before
  // swizzling).
  const uint32_t pitch = swizzled ? level.width * n : level.row_pitch;
  std::vector<uint8_t> rows;
  uint8_t* out = memory + level.offset;
  if (swizzled) {
    rows.resize(size_t{pitch} * level.height);
    // The bits a format without alpha keeps come from memory as it is.
    if (keep != 0 &&
        !UnswizzleRect(out, level.bytes, rows.data(), rows.size(), pitch, level.width, level.height, n))
      return false;
    out = rows.data();
  }
  for (uint32_t y = 0; y < level.height; ++y) {
    uint8_t* row = out + size_t{y} * pitch;
    const uint32_t* in = argb + size_t{y} * argb_pitch;
    for (uint32_t x = 0; x < level.width; ++x) {
      uint32_t texel = PackArgbTexel(desc.format, in[x]);
      uint8_t* p = row + size_t{x} * n;
      if (keep != 0) {
        uint32_t old = 0;
        std::memcpy(&old, p, 4);
        texel = (texel & ~keep) | (old & keep);
      }
      // Low byte first: a 16-bit texel 0x1234 is stored as 34 12.
      for (uint32_t i = 0; i < n; ++i) p[i] = static_cast<uint8_t>(texel >> (8 * i));
    }
  }
  if (swizzled)
    return SwizzleRect(rows.data(), rows.size(), pitch, memory + level.offset, level.bytes, level.width, level.height,
                       n);
  return true;
}

}  // namespace platform
