/*
 * Packs ARGB texels into device storage, one level at a time. The level encoder checks format and
 * size first, then either gathers 4 x 4 blocks for the block encoder or converts single texels
 * into rows, which are copied or swizzled into place. The block encoders run a probe block through
 * the platform's own decoder and choose indices against the result, so nearness is measured on the
 * colours the device will show. A level's bytes reach the caller only after every step has
 * succeeded.
 */
#include "content/texture_encoder.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

#include "platform/graphics/device_formats.h"
#include "platform/graphics/swizzle.h"
#include "platform/graphics/texel_decode.h"
#include "platform/graphics/texture_layout.h"

namespace {

namespace f = platform::device_format;

// Shift 24 selects alpha, 16 red, 8 green and 0 blue.
uint32_t Channel(uint32_t argb, int shift) { return (argb >> shift) & 0xFFu; }

// An 8-bit value narrowed to `bits` bits, rounded.
uint32_t Narrow(uint32_t value, uint32_t bits) {
  // Wider fields shift the value up and leave the low bits zero. Below 8 bits the 127 rounds to
  // nearest: 200 in 5 bits is (200 * 31 + 127) / 255 = 24, and 255 gives the full 31.
  if (bits >= 8) return value << (bits - 8);
  const uint32_t top = (1u << bits) - 1;
  return (value * top + 127) / 255;
}

// Finds the lowest set bit and the length of the run above it: 0x07E0 gives shift 5 and 6 bits.
// The mask must not be zero, as the first loop would find no bit to stop at.
uint32_t FieldBits(uint32_t mask, uint32_t* shift) {
  *shift = 0;
  while (((mask >> *shift) & 1u) == 0) ++*shift;
  uint32_t bits = 0;
  while (*shift + bits < 32 && ((mask >> (*shift + bits)) & 1u)) ++bits;
  return bits;
}

uint32_t PutChannel(uint32_t mask, uint32_t value) {
  // A zero mask means the format lacks this channel; returning here also keeps FieldBits within
  // its precondition.
  if (mask == 0) return 0;
  uint32_t shift = 0;
  const uint32_t bits = FieldBits(mask, &shift);
  return (Narrow(value, bits) << shift) & mask;
}

// The weights add up to 256, so a grey keeps its value: white is (255 * 256 + 128) >> 8 = 255.
uint32_t Luminance(uint32_t argb) {
  return (Channel(argb, 16) * 77 + Channel(argb, 8) * 150 + Channel(argb, 0) * 29 + 128) >> 8;
}

uint32_t Rgb565Of(uint32_t argb) {
  return Narrow(Channel(argb, 16), 5) << 11 | Narrow(Channel(argb, 8), 6) << 5 | Narrow(Channel(argb, 0), 5);
}

// Squared distance over blue, green and red; alpha is left out. The largest value, 3 * 255 * 255 =
// 195075, fits an int.
int Distance(uint32_t a, uint32_t b) {
  int sum = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const int d = static_cast<int>(Channel(a, shift)) - static_cast<int>(Channel(b, shift));
    sum += d * d;
  }
  return sum;
}

void Put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

// The colour half of a block: 8 bytes at `out`. With `transparent` set,
// texels whose alpha is below 128 take the three-colour mode's transparent
// entry (DXT1 only).
void EncodeColourHalf(uint32_t format, const uint32_t texels[16], bool transparent, uint8_t* out) {
  // End points: the two opaque texels farthest apart.
  int best = -1;
  // If every texel is transparent these stay 0, both end points are equal and each texel takes
  // index 3.
  uint32_t e0 = 0, e1 = 0;
  for (int i = 0; i < 16; ++i) {
    if (transparent && Channel(texels[i], 24) < 128) continue;
    // Starting at i pairs a texel with itself, so a block with a single opaque texel still gets
    // its colour for both end points.
    for (int j = i; j < 16; ++j) {
      if (transparent && Channel(texels[j], 24) < 128) continue;
      const int d = Distance(texels[i], texels[j]);
      if (d > best) {
        best = d;
        e0 = texels[i];
        e1 = texels[j];
      }
    }
  }
  uint32_t c0 = Rgb565Of(e0), c1 = Rgb565Of(e1);
  // Four colours need c0 > c1, the three-colour mode c0 <= c1.
  if (transparent ? c0 > c1 : c0 < c1) std::swap(c0, c1);
  // The end points may be swapped freely up to here, because indices are chosen only afterwards.
  Put16(out, c0);
  Put16(out + 2, c1);
  // The colours as the device decodes them: a block whose first row holds
  // the indices 0 to 3.
  uint8_t probe[8] = {};
  Put16(probe, c0);
  Put16(probe + 2, c1);
  // 0xE4 is 11 10 01 00 in binary, read from the low bits up, so decoded[0] to decoded[3] are the
  // colours of indices 0 to 3.
  probe[4] = 0xE4;
  uint32_t decoded[16];
  platform::DecodeDxtBlock(f::kDxt1, probe, decoded);
  const bool threeColour = format == f::kDxt1 && c0 <= c1;
  // In three-colour mode index 3 is the transparent entry, so opaque texels must not be matched
  // against it.
  const int usable = threeColour ? 3 : 4;
  for (int row = 0; row < 4; ++row) {
    uint8_t bits = 0;
    for (int x = 0; x < 4; ++x) {
      const uint32_t texel = texels[row * 4 + x];
      uint32_t index = 0;
      if (transparent && Channel(texel, 24) < 128) {
        index = 3;
      } else if (c0 != c1) {
        int nearest = Distance(texel, decoded[0]);
        for (int k = 1; k < usable; ++k) {
          // (A DXT3 or DXT5 block always has four colours: here c0 > c1,
          // for which the DXT1 probe decodes the same four.)
          const int d = Distance(texel, decoded[k]);
          // The strict comparison gives a tie to the lower index.
          if (d < nearest) {
            nearest = d;
            index = static_cast<uint32_t>(k);
          }
        }
      }
      // The leftmost texel takes the lowest two bits of the row's byte.
      bits = static_cast<uint8_t>(bits | index << (2 * x));
    }
    out[4 + row] = bits;
  }
}

// Fills 8 bytes: the highest alpha, the lowest, then sixteen 3-bit indices.
void EncodeDxt5Alpha(const uint32_t texels[16], uint8_t* out) {
  uint32_t high = 0, low = 255;
  for (int i = 0; i < 16; ++i) {
    high = std::max(high, Channel(texels[i], 24));
    low = std::min(low, Channel(texels[i], 24));
  }
  std::memset(out, 0, 8);
  out[0] = static_cast<uint8_t>(high);
  out[1] = static_cast<uint8_t>(low);
  // With equal end points the zeroed indices already select the one alpha, and the interpolated
  // mode needs a0 > a1.
  if (high == low) return;
  // The eight alphas as the device decodes them (a0 > a1: interpolated).
  uint8_t probe[16] = {};
  probe[0] = out[0];
  probe[1] = out[1];
  uint64_t ramp = 0;
  // Gives texel k index k, so the first eight decoded texels carry the eight alphas in index
  // order.
  for (uint64_t k = 0; k < 8; ++k) ramp |= k << (3 * k);
  for (int i = 0; i < 6; ++i) probe[2 + i] = static_cast<uint8_t>(ramp >> (8 * i));
  uint32_t decoded[16];
  platform::DecodeDxtBlock(f::kDxt5, probe, decoded);
  uint64_t bits = 0;
  for (int i = 0; i < 16; ++i) {
    const int a = static_cast<int>(Channel(texels[i], 24));
    uint64_t index = 0;
    // Larger than any possible difference (255), so the first entry is accepted.
    int nearest = 256;
    for (int k = 0; k < 8; ++k) {
      const int d = std::abs(a - static_cast<int>(Channel(decoded[k], 24)));
      if (d < nearest) {
        nearest = d;
        index = static_cast<uint64_t>(k);
      }
    }
    bits |= index << (3 * i);
  }
  for (int i = 0; i < 6; ++i) out[2 + i] = static_cast<uint8_t>(bits >> (8 * i));
}

// Returns false in every case, for use in a return statement; `error` may be null.
bool Fail(std::string* error, const std::string& why) {
  if (error) *error = why;
  return false;
}

// Each index holds four 2-bit levels, and 85 spreads 0 to 3 over 0 to 255. Index 0x1B has red 3,
// green 2, blue 1 and alpha 0, which gives 0x00FFAA55.
std::array<uint32_t, 256> MakeStagePalette() {
  std::array<uint32_t, 256> palette{};
  for (uint32_t i = 0; i < 256; ++i)
    palette[i] =
        ((i >> 6) & 3) * 85 << 24 | (i & 3) * 85 << 16 | ((i >> 2) & 3) * 85 << 8 | ((i >> 4) & 3) * 85;
  return palette;
}

const std::array<uint32_t, 256> kStagePalette = MakeStagePalette();

}  // namespace

// The index wraps at 256 instead of reading past the table.
uint32_t StagePaletteEntry(uint32_t index) { return kStagePalette[index & 0xFF]; }

const uint32_t* StagePalette() { return kStagePalette.data(); }

uint8_t NearestStagePaletteIndex(uint32_t argb) {
  // Rounds to the nearest level: 42 gives 0, 43 gives 1, 212 gives 2 and 213 gives 3. The palette
  // holds every combination of levels, so rounding each channel by itself finds the nearest entry
  // without a search.
  const auto level = [&](int shift) { return (Channel(argb, shift) + 42) / 85; };
  return static_cast<uint8_t>(level(24) << 6 | level(0) << 4 | level(8) << 2 | level(16));
}

uint32_t ArgbToTexel(uint32_t format, uint32_t argb) {
  const platform::FormatInfo* info = platform::FindFormatInfo(format);
  if (!info || info->depth || info->storage == platform::FormatStorage::kBlock) return 0;
  // Must come before the masks are used: a palette texel is an index, not packed channels.
  if (info->palette) return NearestStagePaletteIndex(argb);
  if (info->red_mask != 0 && info->red_mask == info->green_mask && info->red_mask == info->blue_mask)
    return PutChannel(info->red_mask, Luminance(argb)) | PutChannel(info->alpha_mask, Channel(argb, 24));
  return PutChannel(info->alpha_mask, Channel(argb, 24)) | PutChannel(info->red_mask, Channel(argb, 16)) |
         PutChannel(info->green_mask, Channel(argb, 8)) | PutChannel(info->blue_mask, Channel(argb, 0));
}

bool EncodeDxtBlock(uint32_t format, const uint32_t texels[16], uint8_t* block) {
  if (format == f::kDxt1) {
    bool transparent = false;
    // One texel with alpha below 128 puts the whole block in three-colour mode, which leaves its
    // opaque texels one colour fewer.
    for (int i = 0; i < 16; ++i) transparent = transparent || Channel(texels[i], 24) < 128;
    EncodeColourHalf(format, texels, transparent, block);
    return true;
  }
  if (format == f::kDxt3) {
    for (int i = 0; i < 16; i += 2) {
      // Two texels share a byte, the left one in the low half. Alpha 128 becomes (128 * 15 + 127)
      // / 255 = 8.
      const uint32_t lo = Narrow(Channel(texels[i], 24), 4), hi = Narrow(Channel(texels[i + 1], 24), 4);
      block[i / 2] = static_cast<uint8_t>(lo | hi << 4);
    }
    // Alpha has its own half here, so no texel is treated as transparent when colours are chosen.
    EncodeColourHalf(format, texels, false, block + 8);
    return true;
  }
  if (format == f::kDxt5) {
    EncodeDxt5Alpha(texels, block);
    EncodeColourHalf(format, texels, false, block + 8);
    return true;
  }
  return false;
}

bool EncodeTextureLevel(uint32_t format, const uint32_t* argb, uint32_t width, uint32_t height,
                        uint32_t pitch, std::vector<uint8_t>* out, std::string* error) {
  const platform::FormatInfo* info = platform::FindFormatInfo(format);
  if (!info) return Fail(error, "the device knows no format " + std::to_string(format));
  if (info->depth) return Fail(error, std::string("depth format ") + info->name + " holds no picture");
  // `pitch` counts texels, not bytes, and must cover a full row.
  if (!argb || pitch < width) return Fail(error, "no picture to encode");
  platform::TextureDesc desc;
  desc.width = width;
  desc.height = height;
  desc.format = format;
  std::string why;
  if (!platform::CheckTextureDesc(desc, &why)) return Fail(error, why);
  platform::TextureLevel level;
  platform::FindTextureLevel(desc, 0, 0, &level);
  // Zero filled, so row padding that no texel covers has a fixed value.
  std::vector<uint8_t> bytes(static_cast<size_t>(level.bytes), 0);
  const auto texel = [&](uint32_t x, uint32_t y) {
    // Clamping repeats the last column and row. At width 5 the second block asks for x = 4 to 7
    // and gets column 4 each time.
    return argb[size_t{std::min(y, height - 1)} * pitch + std::min(x, width - 1)];
  };
  if (info->storage == platform::FormatStorage::kBlock) {
    const uint32_t across = (width + 3) / 4, down = (height + 3) / 4;
    uint32_t block[16];
    for (uint32_t by = 0; by < down; ++by) {
      for (uint32_t bx = 0; bx < across; ++bx) {
        for (uint32_t i = 0; i < 16; ++i) block[i] = texel(bx * 4 + i % 4, by * 4 + i / 4);
        EncodeDxtBlock(format, block, bytes.data() + (size_t{by} * across + bx) * info->block_bytes);
      }
    }
    out->swap(bytes);
    return true;
  }
  const uint32_t n = info->bits / 8;
  // Linear rows use the device's padded pitch; rows to be swizzled are packed tightly, since they
  // are only an intermediate.
  const uint32_t rowPitch = info->storage == platform::FormatStorage::kLinear ? level.row_pitch : width * n;
  std::vector<uint8_t> rows(size_t{rowPitch} * height, 0);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      const uint32_t v = ArgbToTexel(format, texel(x, y));
      uint8_t* at = rows.data() + size_t{y} * rowPitch + size_t{x} * n;
      // Texels are stored low byte first, whatever the host's byte order.
      for (uint32_t k = 0; k < n; ++k) at[k] = static_cast<uint8_t>(v >> (8 * k));
    }
  }
  if (info->storage == platform::FormatStorage::kSwizzled) {
    if (!platform::SwizzleRect(rows.data(), rows.size(), rowPitch, bytes.data(), bytes.size(), width, height,
                               n))
      return Fail(error, "the level does not swizzle");
  } else {
    // Keeps the copy inside the level's buffer.
    if (rows.size() > bytes.size()) return Fail(error, "the level's rows exceed its size");
    std::memcpy(bytes.data(), rows.data(), rows.size());
  }
  // Swapping last leaves the caller's vector unchanged on every failure.
  out->swap(bytes);
  return true;
}
