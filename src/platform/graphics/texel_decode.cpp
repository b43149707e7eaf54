/*
 * Decodes texture data to 32-bit ARGB, from single compressed blocks up to a whole level of a
 * texture. A level is located and bounds-checked first; block formats then go through the block
 * decoder, while other formats are unswizzled if needed and read texel by texel, through the
 * palette or the format's channel masks. Results are built in a local buffer and swapped into the
 * caller's vector at the end, so a failed level decode leaves that vector as it was.
 */
#include "platform/graphics/texel_decode.h"

#include <cstdio>

#include "platform/graphics/device_formats.h"
#include "platform/graphics/swizzle.h"
#include "platform/graphics/texture_error.h"

namespace platform {

namespace {

uint32_t Get16(const uint8_t* p) { return uint32_t{p[0]} | uint32_t{p[1]} << 8; }

// Repeats each channel's top bits in its empty low bits, so full scale stays full: 31 becomes 248
// | 7 = 255, and 16 becomes 128 | 4 = 132.
uint32_t Rgb565(uint32_t c) {
  const uint32_t r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
  return (r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2);
}

uint32_t Channel(uint32_t rgb, int shift) { return (rgb >> shift) & 0xFF; }

// Blends each colour channel on its own, so nothing carries into its neighbour; 255 and 0 with
// weights 2, 1 over 3 give 170. The alpha byte comes out 0 and callers set it.
uint32_t Mix(uint32_t a, uint32_t b, uint32_t wa, uint32_t wb, uint32_t divisor) {
  uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8)
    out |= ((Channel(a, shift) * wa + Channel(b, shift) * wb) / divisor) << shift;
  return out;
}

// The colour half of a block (8 bytes) into 16 texels; `three_colour` lets
// c0 <= c1 select the three-colour mode with transparent black.
void DecodeColourBlock(const uint8_t* block, bool three_colour, uint32_t out[16]) {
  const uint32_t c0 = Get16(block), c1 = Get16(block + 2);
  uint32_t palette[4];
  palette[0] = 0xFF000000u | Rgb565(c0);
  palette[1] = 0xFF000000u | Rgb565(c1);
  // The order of the two raw 16-bit colours is itself the mode switch, so it is compared before
  // any expansion to 8 bits.
  if (c0 > c1 || !three_colour) {
    palette[2] = 0xFF000000u | Mix(Rgb565(c0), Rgb565(c1), 2, 1, 3);
    palette[3] = 0xFF000000u | Mix(Rgb565(c0), Rgb565(c1), 1, 2, 3);
  } else {
    palette[2] = 0xFF000000u | Mix(Rgb565(c0), Rgb565(c1), 1, 1, 2);
    palette[3] = 0;
  }
  for (int row = 0; row < 4; ++row) {
    // One byte holds a row, with the leftmost texel in the lowest two bits: 0xE4 picks entries 0,
    // 1, 2, 3.
    const uint8_t bits = block[4 + row];
    for (int x = 0; x < 4; ++x) out[row * 4 + x] = palette[(bits >> (2 * x)) & 3];
  }
}

// Scales a field of the given width to 8 bits. Wider fields keep their top 8 bits; narrower ones
// are repeated downwards until the byte is full. The 5-bit value 10101 gives 10101000 | 101 =
// 0xAD, and a single 1 bit gives 0xFF. A width of 0 would never end the loop, and ReadMasked never
// passes one.
uint32_t Widen(uint32_t value, uint32_t bits) {
  if (bits >= 8) return (value >> (bits - 8)) & 0xFF;
  uint32_t out = 0;
  for (int pos = 8 - static_cast<int>(bits);; pos -= static_cast<int>(bits)) {
    out |= pos >= 0 ? value << pos : value >> -pos;
    if (pos <= 0) break;
  }
  return out & 0xFF;
}

// Finds the field's position and width from the mask: 0x7C00 gives shift 10 and 5 bits. The early
// return for mask 0 is needed because the search for the lowest set bit would not stop. The set
// bits must be contiguous, since counting ends at the first gap.
uint32_t ReadMasked(uint32_t texel, uint32_t mask, uint32_t absent) {
  if (mask == 0) return absent;
  uint32_t shift = 0;
  while (((mask >> shift) & 1) == 0) ++shift;
  const uint32_t field = mask >> shift;
  uint32_t bits = 0;
  while (bits < 32 && ((field >> bits) & 1)) ++bits;
  return Widen((texel & mask) >> shift, bits);
}

uint32_t ReadTexel(const uint8_t* p, uint32_t bytes) {
  uint32_t v = 0;
  for (uint32_t i = 0; i < bytes; ++i) v |= uint32_t{p[i]} << (8 * i);
  return v;
}

}  // namespace

bool DecodeDxtBlock(uint32_t format, const uint8_t* block, uint32_t out[16]) {
  if (format == device_format::kDxt1) {
    DecodeColourBlock(block, true, out);
    return true;
  }
  if (format == device_format::kDxt3) {
    DecodeColourBlock(block + 8, false, out);
    for (int i = 0; i < 16; ++i) {
      // Even texels take the low half of each byte. Multiplying by 17 maps 0 to 15 onto 0 to 255
      // exactly.
      const uint32_t a = (block[i / 2] >> (4 * (i & 1))) & 0xF;
      out[i] = (out[i] & 0x00FFFFFFu) | (a * 17) << 24;
    }
    return true;
  }
  if (format == device_format::kDxt5) {
    DecodeColourBlock(block + 8, false, out);
    const uint32_t a0 = block[0], a1 = block[1];
    uint32_t alpha[8] = {a0, a1};
    // The order of the end values picks the mode: six steps between them, or four steps plus fixed
    // 0 and 255. With 70 and 0, entries 2 to 7 are 60, 50, 40, 30, 20 and 10; with 0 and 50,
    // entries 2 to 5 are 10, 20, 30 and 40.
    if (a0 > a1) {
      for (uint32_t k = 2; k < 8; ++k) alpha[k] = ((8 - k) * a0 + (k - 1) * a1) / 7;
    } else {
      for (uint32_t k = 2; k < 6; ++k) alpha[k] = ((6 - k) * a0 + (k - 1) * a1) / 5;
      alpha[6] = 0;
      alpha[7] = 255;
    }
    // The sixteen 3-bit indices fill 48 bits and cross byte borders, so they are gathered into one
    // 64-bit word first.
    uint64_t bits = 0;
    for (int i = 0; i < 6; ++i) bits |= uint64_t{block[2 + i]} << (8 * i);
    for (int i = 0; i < 16; ++i) out[i] = (out[i] & 0x00FFFFFFu) | alpha[(bits >> (3 * i)) & 7] << 24;
    return true;
  }
  return false;
}

bool DecodeDxt(uint32_t format, const uint8_t* blocks, size_t bytes, uint32_t width, uint32_t height,
               uint32_t* out, size_t out_texels, uint32_t out_pitch) {
  const uint32_t block_bytes = format == device_format::kDxt1 ? kDxt1BlockBytes : kDxt35BlockBytes;
  if (!IsBlockFormat(format) || !blocks || !out || width == 0 || height == 0 || out_pitch < width)
    return false;
  if (width > kMaxTextureEdge || height > kMaxTextureEdge) return false;
  // A partly covered block is still stored whole, so the counts round up: width 5 takes 2 blocks.
  const uint32_t across = (width + 3) / 4, down = (height + 3) / 4;
  if (uint64_t{across} * down * block_bytes > bytes) return false;
  if (uint64_t{out_pitch} * (height - 1) + width > out_texels) return false;
  uint32_t texels[16];
  for (uint32_t by = 0; by < down; ++by) {
    for (uint32_t bx = 0; bx < across; ++bx) {
      DecodeDxtBlock(format, blocks + (size_t{by} * across + bx) * block_bytes, texels);
      // Texels past the right or bottom edge are decoded but not copied, so a 5-texel-wide image
      // takes one column from its second block.
      for (uint32_t y = 0; y < 4 && by * 4 + y < height; ++y)
        for (uint32_t x = 0; x < 4 && bx * 4 + x < width; ++x)
          out[size_t{by * 4 + y} * out_pitch + bx * 4 + x] = texels[y * 4 + x];
    }
  }
  return true;
}

bool ExpandPalette(const uint8_t* indices, size_t count, const uint32_t* palette, size_t palette_entries,
                   uint32_t* out, size_t out_texels) {
  if (!indices || !palette || !out || count > out_texels) return false;
  // All indices are checked before the first write, so a bad one leaves the output untouched.
  for (size_t i = 0; i < count; ++i)
    if (indices[i] >= palette_entries) return false;
  for (size_t i = 0; i < count; ++i) out[i] = palette[indices[i]];
  return true;
}

uint32_t TexelToArgb(uint32_t format, uint32_t texel) {
  const FormatInfo* info = FindFormatInfo(format);
  // Depth, palette, block and unknown formats have no channels to pull apart here, so the raw
  // value is passed through.
  if (!info || info->depth || info->palette || info->storage == FormatStorage::kBlock) return texel;
  if (info->alpha_mask == 0 && info->red_mask == 0 && info->green_mask == 0) return texel;
  const uint32_t a = ReadMasked(texel, info->alpha_mask, 0xFF);
  const uint32_t r = ReadMasked(texel, info->red_mask, 0);
  const uint32_t g = ReadMasked(texel, info->green_mask, 0);
  const uint32_t b = ReadMasked(texel, info->blue_mask, 0);
  return a << 24 | r << 16 | g << 8 | b;
}

bool DecodeTextureLevel(const TextureDesc& desc, uint32_t level, uint32_t face, const uint8_t* data,
                        size_t bytes, const uint32_t* palette, std::vector<uint32_t>* out,
                        std::string* error) {
  if (!CheckTextureDesc(desc, error)) return false;
  TextureLevel shape;
  if (!FindTextureLevel(desc, level, face, &shape))
    return TextureError(error, "no level %u of face %u", level, face);
  if (!data || shape.offset + shape.bytes > bytes)
    return TextureError(error, "level %u needs bytes beyond the %u given", level,
                        static_cast<uint32_t>(bytes));
  const FormatInfo& info = *FindFormatInfo(desc.format);
  const uint8_t* level_data = data + shape.offset;
  const size_t texels = size_t{shape.width} * shape.height * shape.depth;
  std::vector<uint32_t> result(texels);
  if (info.storage == FormatStorage::kBlock) {
    if (!DecodeDxt(desc.format, level_data, shape.bytes, shape.width, shape.height, result.data(),
                   result.size(), shape.width))
      return TextureError(error, "blocks of level %u do not decode", level);
    out->swap(result);
    return true;
  }
  const uint32_t n = info.bits / 8;
  std::vector<uint8_t> linear;
  const uint8_t* rows = level_data;
  uint32_t row_pitch = shape.row_pitch, slice_pitch = shape.slice_pitch;
  if (info.storage == FormatStorage::kSwizzled) {
    // Unswizzling produces tightly packed rows and slices, so these pitches replace the level's
    // own for the loop below.
    row_pitch = shape.width * n;
    slice_pitch = row_pitch * shape.height;
    linear.resize(size_t{slice_pitch} * shape.depth);
    if (!UnswizzleBox(level_data, shape.bytes, linear.data(), linear.size(), row_pitch, slice_pitch,
                      shape.width, shape.height, shape.depth, n))
      return TextureError(error, "level %u does not unswizzle", level);
    rows = linear.data();
  }
  if (info.palette && !palette) return TextureError(error, "palette texture without a palette");
  size_t i = 0;
  for (uint32_t z = 0; z < shape.depth; ++z)
    for (uint32_t y = 0; y < shape.height; ++y) {
      const uint8_t* row = rows + size_t{slice_pitch} * z + size_t{row_pitch} * y;
      for (uint32_t x = 0; x < shape.width; ++x, ++i) {
        const uint32_t texel = ReadTexel(row + size_t{x} * n, n);
        // The palette must hold 256 entries, as the low byte of a texel can select any of them.
        // Output rows and slices follow one another without padding.
        result[i] = info.palette ? palette[texel & 0xFF] : TexelToArgb(desc.format, texel);
      }
    }
  out->swap(result);
  return true;
}

}  // namespace platform
