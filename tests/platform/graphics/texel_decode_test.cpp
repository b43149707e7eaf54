/*
 * Checks the decoding of texture data into 32-bit ARGB texels, from single values up to whole
 * levels. ColourBlock and FontPalette build the inputs, and the expected colours are mostly
 * written out by hand. The tests climb in steps: one DXT block, a level made of blocks, palette
 * indices, single texels of plain formats, and last DecodeTextureLevel, which finds a level or
 * cube face in a texture's bytes and handles swizzled, linear and block storage. Most tests also
 * pass a short buffer, a wrong format or an index out of range and expect false.
 */
#include "platform/graphics/texel_decode.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/graphics/device_formats.h"
#include "platform/graphics/swizzle.h"

namespace platform {
namespace {

namespace f = device_format;

// Builds the 8-byte colour part of a DXT block: two R5G6B5 endpoints, low byte first, then one
// index byte per row. All four rows get the same indices. The lowest bit pair belongs to the
// leftmost texel, so 0xE4 (11 10 01 00) reads as 0, 1, 2, 3.
std::array<uint8_t, 8> ColourBlock(uint16_t c0, uint16_t c1, uint8_t row_indices) {
  return {static_cast<uint8_t>(c0),
          static_cast<uint8_t>(c0 >> 8),
          static_cast<uint8_t>(c1),
          static_cast<uint8_t>(c1 >> 8),
          row_indices,
          row_indices,
          row_indices,
          row_indices};
}

TEST(DxtDecodeTest, Dxt1FourColourBlock) {
  // Red and blue; every row picks colours 0, 1, 2, 3 from left to right.
  const auto block = ColourBlock(0xF800, 0x001F, 0xE4);
  uint32_t texels[16];
  ASSERT_TRUE(DecodeDxtBlock(f::kDxt1, block.data(), texels));
  // c0 > c1 selects four colours. Index 2 is two thirds red and one third blue, 170 and 85 or 0xAA
  // and 0x55, and index 3 is the reverse.
  const uint32_t row[4] = {0xFFFF0000u, 0xFF0000FFu, 0xFFAA0055u, 0xFF5500AAu};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(texels[i], row[i % 4]) << i;
}

TEST(DxtDecodeTest, Dxt1ThreeColourBlockHasTransparentBlack) {
  const auto block = ColourBlock(0x001F, 0xF800, 0xE4);  // c0 <= c1
  uint32_t texels[16];
  ASSERT_TRUE(DecodeDxtBlock(f::kDxt1, block.data(), texels));
  // With c0 <= c1, index 2 is the halfway colour, 255 / 2 = 127 = 0x7F in red and blue, and index
  // 3 has zero alpha as well as zero colour.
  EXPECT_EQ(texels[0], 0xFF0000FFu);
  EXPECT_EQ(texels[1], 0xFFFF0000u);
  EXPECT_EQ(texels[2], 0xFF7F007Fu);
  EXPECT_EQ(texels[3], 0x00000000u);
  // 5- and 6-bit channels widen by repeating their top bits.
  const auto grey = ColourBlock(0x8410, 0x8410, 0x00);
  ASSERT_TRUE(DecodeDxtBlock(f::kDxt1, grey.data(), texels));
  // Red and blue are 16 of 31: 16 << 3 | 16 >> 2 = 132 = 0x84. Green is 32 of 63: 32 << 2 | 32 >>
  // 4 = 130 = 0x82.
  EXPECT_EQ(texels[15], 0xFF848284u);
}

TEST(DxtDecodeTest, Dxt3TakesExplicitAlphaAndAlwaysFourColours) {
  // The first 8 bytes hold one 4-bit alpha per texel, low nibble first, so texel i gets alpha i.
  // Widening multiplies by 17, which takes 15 to 255.
  std::array<uint8_t, 16> block = {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE};
  const auto colour = ColourBlock(0x0000, 0xFFFF, 0xFF);  // c0 <= c1, index 3 everywhere
  std::copy(colour.begin(), colour.end(), block.begin() + 8);
  uint32_t texels[16];
  ASSERT_TRUE(DecodeDxtBlock(f::kDxt3, block.data(), texels));
  // Index 3 is one third of c0 plus two thirds of c1, 255 * 2 / 3 = 170 = 0xAA. A decoder using
  // the three-colour rule of DXT1 here would give black instead.
  for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(texels[i], (i * 17) << 24 | 0xAAAAAAu) << i;
}

TEST(DxtDecodeTest, Dxt5InterpolatesAlphaInBothModes) {
  // Lays out a DXT5 block: two alpha endpoints, sixteen 3-bit codes in bytes 2 to 7, then a colour
  // part that is white everywhere, so only alpha varies.
  auto block_with = [](uint8_t a0, uint8_t a1) {
    std::array<uint8_t, 16> block{};
    block[0] = a0;
    block[1] = a1;
    uint64_t bits = 0;
    // Shifts reach 45 bits, hence the 64-bit type. Running the codes back down gives texels i and
    // 15 - i the same code, which also tests codes that straddle byte boundaries.
    for (uint64_t i = 0; i < 16; ++i) bits |= (i < 8 ? i : 15 - i) << (3 * i);  // codes 0..7 then 7..0
    for (int i = 0; i < 6; ++i) block[2 + i] = static_cast<uint8_t>(bits >> (8 * i));
    const auto colour = ColourBlock(0xFFFF, 0x0000, 0x00);
    std::copy(colour.begin(), colour.end(), block.begin() + 8);
    return block;
  };
  uint32_t texels[16];
  const auto eight = block_with(255, 0);
  ASSERT_TRUE(DecodeDxtBlock(f::kDxt5, eight.data(), texels));
  // a0 > a1 selects eight levels. Codes 2 to 7 step down in sevenths and round down: code 2 is 6 *
  // 255 / 7 = 218.
  const uint32_t eight_alpha[8] = {255, 0, 218, 182, 145, 109, 72, 36};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(texels[i] >> 24, eight_alpha[i]) << i;
    EXPECT_EQ(texels[15 - i] >> 24, eight_alpha[i]) << i;
    EXPECT_EQ(texels[i] & 0xFFFFFFu, 0xFFFFFFu);
  }
  const auto six = block_with(0, 255);
  ASSERT_TRUE(DecodeDxtBlock(f::kDxt5, six.data(), texels));
  // a0 <= a1 selects six levels. Codes 2 to 5 step in fifths, 255 / 5 = 51 apart, while codes 6
  // and 7 are fixed at 0 and 255.
  const uint32_t six_alpha[8] = {0, 255, 51, 102, 153, 204, 0, 255};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(texels[i] >> 24, six_alpha[i]) << i;
  EXPECT_FALSE(DecodeDxtBlock(f::kA8R8G8B8, six.data(), texels));
}

TEST(DxtDecodeTest, LevelsOfBlocksDecodeInRowsAndCheckTheirSizes) {
  // 8 x 4: two blocks, red then blue, all texels index 0.
  std::vector<uint8_t> blocks;
  for (uint16_t c : {uint16_t{0xF800}, uint16_t{0x001F}}) {
    const auto b = ColourBlock(c, 0, 0);
    blocks.insert(blocks.end(), b.begin(), b.end());
  }
  std::vector<uint32_t> out(8 * 4);
  ASSERT_TRUE(DecodeDxt(f::kDxt1, blocks.data(), blocks.size(), 8, 4, out.data(), out.size(), 8));
  // Texels 3 and 4 lie on either side of the border between the blocks in the first row, and 31 is
  // the last texel of the blue one. The output must therefore be in image rows, not block after
  // block.
  EXPECT_EQ(out[3], 0xFFFF0000u);
  EXPECT_EQ(out[4], 0xFF0000FFu);
  EXPECT_EQ(out[31], 0xFF0000FFu);
  // A 2 x 2 level still takes a whole block; texels beyond it are dropped.
  std::vector<uint32_t> small(4, 0);
  ASSERT_TRUE(DecodeDxt(f::kDxt1, blocks.data(), 8, 2, 2, small.data(), small.size(), 2));
  EXPECT_EQ(small[3], 0xFFFF0000u);
  // Two DXT1 blocks take 16 bytes and 8 x 4 texels need 32 entries. Each refused call falls one
  // short in a single argument, and the pitch counts texels, not bytes.
  EXPECT_FALSE(DecodeDxt(f::kDxt1, blocks.data(), 15, 8, 4, out.data(), out.size(), 8));  // blocks short
  EXPECT_FALSE(DecodeDxt(f::kDxt1, blocks.data(), 16, 8, 4, out.data(), 31, 8));          // output short
  EXPECT_FALSE(DecodeDxt(f::kDxt1, blocks.data(), 16, 8, 4, out.data(), out.size(), 7));  // pitch
  EXPECT_FALSE(DecodeDxt(f::kP8, blocks.data(), 16, 8, 4, out.data(), out.size(), 8));
}

// The font pages' palette: index i holds A, R, G, B in its bit pairs 6-7,
// 0-1, 2-3 and 4-5, each pair times 85.
std::vector<uint32_t> FontPalette() {
  // 85 spreads a two-bit value over the full byte, since 3 * 85 = 255.
  std::vector<uint32_t> palette(256);
  for (uint32_t i = 0; i < 256; ++i)
    palette[i] =
        ((i >> 6) & 3) * 85 << 24 | (i & 3) * 85 << 16 | ((i >> 2) & 3) * 85 << 8 | ((i >> 4) & 3) * 85;
  return palette;
}

TEST(PaletteTest, IndicesExpandThroughThePalette) {
  const std::vector<uint32_t> palette = FontPalette();
  const uint8_t indices[] = {0x00, 0x01, 0x1B, 0xFF, 0x40};
  uint32_t out[5];
  ASSERT_TRUE(ExpandPalette(indices, 5, palette.data(), palette.size(), out, 5));
  EXPECT_EQ(out[0], 0x00000000u);
  EXPECT_EQ(out[1], 0x00550000u);
  // 0x1B is 00 01 10 11 in binary: red 3, green 2, blue 1 and alpha 0, hence FF, AA, 55 and 00.
  EXPECT_EQ(out[2], 0x00FFAA55u);
  EXPECT_EQ(out[3], 0xFFFFFFFFu);
  EXPECT_EQ(out[4], 0x55000000u);
  // A short palette is refused because of the indices actually used: 0xFF needs entry 255 and only
  // 200 are offered.
  EXPECT_FALSE(ExpandPalette(indices, 5, palette.data(), 200, out, 5));  // 0xFF beyond the palette
  EXPECT_FALSE(ExpandPalette(indices, 5, palette.data(), palette.size(), out, 4));
}

TEST(TexelTest, PlainFormatsWidenEachChannel) {
  // 0xFC00 has the alpha bit and five red bits set. The next value has only green bits, so its
  // single alpha bit widens to 0 rather than 255.
  EXPECT_EQ(TexelToArgb(f::kA1R5G5B5, 0xFC00), 0xFFFF0000u);
  EXPECT_EQ(TexelToArgb(f::kA1R5G5B5, 0x03E0), 0x0000FF00u);
  EXPECT_EQ(TexelToArgb(f::kA4R4G4B4, 0xF0F0), 0xFF00FF00u);
  EXPECT_EQ(TexelToArgb(f::kR5G6B5, 0x001F), 0xFF0000FFu);
  EXPECT_EQ(TexelToArgb(f::kX8R8G8B8, 0x00123456), 0xFF123456u);
  EXPECT_EQ(TexelToArgb(f::kA8R8G8B8, 0x80123456), 0x80123456u);
  EXPECT_EQ(TexelToArgb(f::kL8, 0x80), 0xFF808080u);
  EXPECT_EQ(TexelToArgb(f::kA8, 0x80), 0x80000000u);
  // Two-channel texels put the high part in red and the low part in green, with blue 0 and full
  // alpha. The 16-bit channels below keep just their top byte, so 0xABCD becomes 0xAB.
  EXPECT_EQ(TexelToArgb(f::kG8B8, 0x1234), 0xFF123400u);
  EXPECT_EQ(TexelToArgb(f::kG16B16, 0x1234ABCD), 0xFF12AB00u);
  EXPECT_EQ(TexelToArgb(f::kLinearD24S8, 0xFFFFFF00u), 0xFFFFFF00u);  // the raw word
}

TEST(TexelTest, WholeLevelsDecodeFromEveryStorage) {
  // The blocks below share out, so each successful decode has to set its size and contents anew.
  std::string error;
  std::vector<uint32_t> out;
  // A swizzled 4 x 2 P8 level: index = texel number in linear order.
  {
    TextureDesc desc{TextureKind::kFlat, 4, 2, 1, 1, f::kP8, 0};
    uint8_t linear[8], swizzled[8];
    // Indices 0x40 to 0x47 pick eight different palette entries, so a texel left in swizzled order
    // would show up as a wrong colour.
    for (uint8_t i = 0; i < 8; ++i) linear[i] = static_cast<uint8_t>(0x40 + i);
    ASSERT_TRUE(SwizzleRect(linear, 8, 4, swizzled, 8, 4, 2, 1));
    const std::vector<uint32_t> palette = FontPalette();
    ASSERT_TRUE(DecodeTextureLevel(desc, 0, 0, swizzled, 8, palette.data(), &out, &error)) << error;
    ASSERT_EQ(out.size(), 8u);
    for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(out[i], palette[0x40 + i]) << i;
    // An indexed format cannot be decoded without a palette. The other formats below pass null and
    // succeed.
    EXPECT_FALSE(DecodeTextureLevel(desc, 0, 0, swizzled, 8, nullptr, &out, &error));
  }
  // A linear level with a padded pitch.
  {
    TextureDesc desc{TextureKind::kFlat, 3, 2, 1, 1, f::kLinearA8R8G8B8, 64};
    std::vector<uint8_t> bytes(128, 0);
    // Row 1 starts at byte 64 and texel 2 lies 8 bytes into it. The bytes 56 34 12 FF form the
    // little-endian word 0xFF123456. Output rows are packed without padding, so it lands at 1 * 3
    // + 2 = 5.
    bytes[64 + 8] = 0x56;
    bytes[64 + 9] = 0x34;
    bytes[64 + 10] = 0x12;
    bytes[64 + 11] = 0xFF;
    ASSERT_TRUE(DecodeTextureLevel(desc, 0, 0, bytes.data(), bytes.size(), nullptr, &out, &error)) << error;
    EXPECT_EQ(out[5], 0xFF123456u);
    // The last row's texels end at byte 76, yet 127 bytes are refused: a linear level must supply
    // its full pitch for every row, here 2 * 64.
    EXPECT_FALSE(DecodeTextureLevel(desc, 0, 0, bytes.data(), 127, nullptr, &out, &error));
  }
  // The second level of a swizzled R5G6B5 chain.
  {
    TextureDesc desc{TextureKind::kFlat, 4, 4, 1, 2, f::kR5G6B5, 0};
    // Level 0 has 16 texels of 2 bytes, so level 1 starts at byte 32 and its texel 3 at byte 38.
    std::vector<uint8_t> bytes((16 + 4) * 2, 0);
    bytes[32 + 6] = 0x00;
    bytes[32 + 7] = 0xF8;  // texel 3 of level 1 (x 1, y 1) is red
    ASSERT_TRUE(DecodeTextureLevel(desc, 1, 0, bytes.data(), bytes.size(), nullptr, &out, &error)) << error;
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[3], 0xFFFF0000u);
    // A zero R5G6B5 texel becomes opaque black, because the format has no alpha. The call after it
    // asks for a third level of a two-level chain.
    EXPECT_EQ(out[0], 0xFF000000u);
    EXPECT_FALSE(DecodeTextureLevel(desc, 2, 0, bytes.data(), bytes.size(), nullptr, &out, &error));
  }
  // A DXT1 level and a face of a cube map.
  {
    TextureDesc desc{TextureKind::kFlat, 4, 4, 1, 1, f::kDxt1, 0};
    const auto block = ColourBlock(0x07E0, 0, 0);
    ASSERT_TRUE(DecodeTextureLevel(desc, 0, 0, block.data(), block.size(), nullptr, &out, &error)) << error;
    EXPECT_EQ(out[9], 0xFF00FF00u);
    TextureDesc cube{TextureKind::kCube, 2, 2, 1, 1, f::kA8R8G8B8, 0};
    // A 2 x 2 face holds only 16 bytes of texels, but faces start 128 bytes apart, which puts face
    // 5 at byte 640. Valid faces are 0 to 5, so 6 is refused.
    std::vector<uint8_t> faces(6 * 128, 0);
    faces[5 * 128 + 3] = 0x7F;  // alpha of texel 0 of face 5
    ASSERT_TRUE(DecodeTextureLevel(cube, 0, 5, faces.data(), faces.size(), nullptr, &out, &error)) << error;
    EXPECT_EQ(out[0], 0x7F000000u);
    EXPECT_FALSE(DecodeTextureLevel(cube, 0, 6, faces.data(), faces.size(), nullptr, &out, &error));
  }
}

}  // namespace
}  // namespace platform
