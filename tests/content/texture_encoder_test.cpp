// The texel encoder against the device's decoder: plain formats narrow each
// channel with rounding, P8 picks the stage-0 palette's nearest entry, and
// the DXT block encoder keeps its modes and stays close to the picture.
#include "content/texture_encoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/graphics/device_formats.h"
#include "platform/graphics/texel_decode.h"
#include "platform/graphics/texture_layout.h"

namespace {

namespace f = platform::device_format;

int ChannelOf(uint32_t argb, int shift) { return static_cast<int>((argb >> shift) & 0xFF); }

int MaxChannelError(uint32_t a, uint32_t b, bool alpha) {
  int worst = 0;
  for (int shift = 0; shift <= (alpha ? 24 : 16); shift += 8)
    worst = std::max(worst, std::abs(ChannelOf(a, shift) - ChannelOf(b, shift)));
  return worst;
}

// A picture with gradients, a checker and some noise in every channel.
std::vector<uint32_t> Picture(uint32_t width, uint32_t height) {
  std::vector<uint32_t> argb(size_t{width} * height);
  uint32_t seed = 7;
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      seed = seed * 1103515245u + 12345u;
      const uint32_t noise = (seed >> 16) & 15;
      const uint32_t r = (x * 255 / (width - 1) + noise) & 0xFF;
      const uint32_t g = (y * 255 / (height - 1)) & 0xFF;
      const uint32_t b = ((x / 8 + y / 8) % 2) ? 200 : 40;
      const uint32_t a = 255 - y * 255 / (height - 1);
      argb[size_t{y} * width + x] = a << 24 | r << 16 | g << 8 | b;
    }
  }
  return argb;
}

std::vector<uint32_t> Decode(uint32_t format, const std::vector<uint8_t>& bytes, uint32_t width,
                             uint32_t height) {
  platform::TextureDesc desc;
  desc.width = width;
  desc.height = height;
  desc.format = format;
  std::vector<uint32_t> out;
  std::string error;
  EXPECT_TRUE(
      platform::DecodeTextureLevel(desc, 0, 0, bytes.data(), bytes.size(), StagePalette(), &out, &error))
      << error;
  return out;
}

TEST(TextureEncoderTest, PlainFormatsRoundTripThroughTheDevicesDecoderWithinTheirPrecision) {
  struct Case {
    uint32_t format;
    int tolerance;  // half a step of the narrowest channel, rounded up
    bool alpha;
  };
  const Case cases[] = {
      {f::kR5G6B5, 5, false},   {f::kLinearR5G6B5, 5, false},
      {f::kA1R5G5B5, 5, false}, {f::kA4R4G4B4, 9, true},
      {f::kA8R8G8B8, 0, true},  {f::kLinearA8R8G8B8, 0, true},
      {f::kX8R8G8B8, 0, false}, {f::kA8, 0, true},
  };
  constexpr uint32_t kW = 16, kH = 8;
  const std::vector<uint32_t> picture = Picture(kW, kH);
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::FindFormatInfo(c.format)->name);
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(EncodeTextureLevel(c.format, picture.data(), kW, kH, kW, &bytes, &error)) << error;
    platform::TextureDesc desc{platform::TextureKind::kFlat, kW, kH, 1, 1, c.format, 0};
    EXPECT_EQ(bytes.size(), platform::TextureByteSize(desc));
    const std::vector<uint32_t> decoded = Decode(c.format, bytes, kW, kH);
    ASSERT_EQ(decoded.size(), picture.size());
    for (size_t i = 0; i < picture.size(); ++i) {
      // What the decoder reads is what one texel encodes to.
      ASSERT_EQ(decoded[i], platform::TexelToArgb(c.format, ArgbToTexel(c.format, picture[i]))) << i;
      if (c.format == f::kA8) {
        EXPECT_EQ(ChannelOf(decoded[i], 24), ChannelOf(picture[i], 24));
      } else if (c.format != f::kA1R5G5B5) {
        ASSERT_LE(MaxChannelError(decoded[i], picture[i], c.alpha), c.tolerance) << i;
      }
    }
  }
}

TEST(TextureEncoderTest, PinnedTexelsOfThe16BitLuminanceAndPaletteFormats) {
  // Mid grey narrows with rounding: 128 -> 16 of 31 and 32 of 63.
  EXPECT_EQ(ArgbToTexel(f::kR5G6B5, 0xFF808080u), 0x8410u);
  EXPECT_EQ(ArgbToTexel(f::kR5G6B5, 0xFFFFFFFFu), 0xFFFFu);
  EXPECT_EQ(ArgbToTexel(f::kA4R4G4B4, 0x80FF0000u), 0x8F00u);
  EXPECT_EQ(ArgbToTexel(f::kA1R5G5B5, 0x7F00FF00u), 0x03E0u);
  EXPECT_EQ(ArgbToTexel(f::kA1R5G5B5, 0x8000FF00u), 0x83E0u);
  // Luminance: red weighs 77 of 256, green 150, blue 29.
  EXPECT_EQ(ArgbToTexel(f::kL8, 0xFFFF0000u), 77u);
  EXPECT_EQ(ArgbToTexel(f::kL8, 0xFFFFFFFFu), 255u);
  EXPECT_EQ(platform::TexelToArgb(f::kL8, 77), 0xFF4D4D4Du);
  EXPECT_EQ(ArgbToTexel(f::kA8, 0x5A123456u), 0x5Au);
  // The stage-0 palette: two bits a channel, alpha in the top two.
  EXPECT_EQ(StagePaletteEntry(0xC9), 0xFF55AA00u);
  EXPECT_EQ(StagePaletteEntry(0), 0u);
  EXPECT_EQ(StagePaletteEntry(255), 0xFFFFFFFFu);
  EXPECT_EQ(NearestStagePaletteIndex(0xFF50B010u), 0xC9);
  EXPECT_EQ(ArgbToTexel(f::kP8, 0xFF50B010u), 0xC9u);
  for (uint32_t i = 0; i < 256; ++i) ASSERT_EQ(NearestStagePaletteIndex(StagePaletteEntry(i)), i);
  // Depth and block formats hold no plain texels.
  EXPECT_EQ(ArgbToTexel(f::kLinearD16, 0xFFFFFFFFu), 0u);
  EXPECT_EQ(ArgbToTexel(f::kDxt1, 0xFFFFFFFFu), 0u);
}

TEST(TextureEncoderTest, DxtBlocksKeepTheirModeAndStayCloseToThePicture) {
  constexpr uint32_t kW = 64, kH = 32;
  std::vector<uint32_t> picture = Picture(kW, kH);
  struct Case {
    uint32_t format;
    size_t bytes;
  };
  for (const Case c : {Case{f::kDxt1, kW * kH / 2}, Case{f::kDxt3, kW * kH}, Case{f::kDxt5, kW * kH}}) {
    SCOPED_TRACE(platform::FindFormatInfo(c.format)->name);
    std::vector<uint32_t> source = picture;
    // DXT1 here stays opaque: four-colour blocks only.
    if (c.format == f::kDxt1)
      for (uint32_t& t : source) t |= 0xFF000000u;
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(EncodeTextureLevel(c.format, source.data(), kW, kH, kW, &bytes, &error)) << error;
    ASSERT_EQ(bytes.size(), c.bytes);
    const std::vector<uint32_t> decoded = Decode(c.format, bytes, kW, kH);
    int64_t total = 0;
    int worst = 0;
    for (size_t i = 0; i < source.size(); ++i) {
      const int e = MaxChannelError(decoded[i], source[i], false);
      total += e;
      worst = std::max(worst, e);
      const int a = ChannelOf(decoded[i], 24), want = ChannelOf(source[i], 24);
      if (c.format == f::kDxt1) {
        ASSERT_EQ(a, 255) << i;
      } else if (c.format == f::kDxt3) {
        // 4-bit alpha, rounded.
        ASSERT_EQ(a, (want * 15 + 127) / 255 * 17) << i;
      } else {
        // Eight steps between the block's extremes (at most 255 / 4 apart here).
        ASSERT_LE(std::abs(a - want), 5) << i;
      }
    }
    EXPECT_LE(worst, 48);
    EXPECT_LE(total / static_cast<int64_t>(source.size()), 10);
  }
}

TEST(TextureEncoderTest, DxtSolidAndTwoColourBlocksAreExactAndDxt1TransparencyUsesTheThreeColourMode) {
  const uint32_t red = 0xFFFF0000u, blue = 0xFF0000FFu;  // exact in 5:6:5
  uint32_t block[16], out[16];
  uint8_t bytes[16];
  for (uint32_t format : {f::kDxt1, f::kDxt3, f::kDxt5}) {
    SCOPED_TRACE(format);
    std::fill(block, block + 16, red);
    ASSERT_TRUE(EncodeDxtBlock(format, block, bytes));
    ASSERT_TRUE(platform::DecodeDxtBlock(format, bytes, out));
    for (int i = 0; i < 16; ++i) ASSERT_EQ(out[i], red) << i;
    for (int i = 0; i < 16; ++i) block[i] = (i / 4 + i) % 2 ? red : blue;
    ASSERT_TRUE(EncodeDxtBlock(format, block, bytes));
    ASSERT_TRUE(platform::DecodeDxtBlock(format, bytes, out));
    for (int i = 0; i < 16; ++i) ASSERT_EQ(out[i], block[i]) << i;
  }
  // Texels below half alpha become transparent black; the rest stay.
  for (int i = 0; i < 16; ++i) block[i] = i < 8 ? red : (blue & 0x00FFFFFFu) | 0x10000000u;
  ASSERT_TRUE(EncodeDxtBlock(f::kDxt1, block, bytes));
  ASSERT_TRUE(platform::DecodeDxtBlock(f::kDxt1, bytes, out));
  for (int i = 0; i < 16; ++i) ASSERT_EQ(out[i], i < 8 ? red : 0u) << i;
  EXPECT_FALSE(EncodeDxtBlock(f::kR5G6B5, block, bytes));
}

TEST(TextureEncoderTest, RefusesWhatTheDeviceCannotHold) {
  const std::vector<uint32_t> picture = Picture(12, 12);
  std::vector<uint8_t> bytes;
  std::string error;
  EXPECT_FALSE(EncodeTextureLevel(f::kLinearD24S8, picture.data(), 12, 12, 12, &bytes, &error));
  EXPECT_NE(error.find("depth"), std::string::npos);
  EXPECT_FALSE(EncodeTextureLevel(0x77, picture.data(), 12, 12, 12, &bytes, &error));
  // Swizzled and block levels need sides that are powers of two.
  EXPECT_FALSE(EncodeTextureLevel(f::kR5G6B5, picture.data(), 12, 12, 12, &bytes, &error));
  EXPECT_FALSE(EncodeTextureLevel(f::kDxt5, picture.data(), 12, 12, 12, &bytes, &error));
  EXPECT_FALSE(EncodeTextureLevel(f::kR5G6B5, nullptr, 8, 8, 8, &bytes, &error));
  EXPECT_TRUE(bytes.empty());
  // A linear level of any width pads its rows to 64 bytes.
  ASSERT_TRUE(EncodeTextureLevel(f::kLinearR5G6B5, picture.data(), 12, 12, 12, &bytes, &error)) << error;
  EXPECT_EQ(bytes.size(), 64u * 12);
}

}  // namespace
