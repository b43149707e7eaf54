/*
 * Checks how texture formats, layouts and headers fit together. A TextureDesc is checked, sized in
 * bytes and encoded into a TextureHeader, whose words are then written out, read back and decoded
 * into an equal description. The refusal tests change a description or header until a rule is
 * broken and expect a reason. The last tests weigh a decoded texture against the bytes supplied,
 * then decode headers built by the sample content code, so both sides have to agree on the format
 * and size words.
 */
#include "platform/graphics/texture_header.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "content/sample_textures.h"
#include "platform/graphics/device_formats.h"
#include "platform/graphics/texture_layout.h"

namespace platform {
namespace {

namespace f = device_format;

// The table is indexed by format code. Codes 3, 9 and 11 share 0x05, so the way back is not one to
// one and gives the lowest of them, 3.
TEST(DeviceFormatsTest, FormatCodesMapToDeviceFormatsAndBack) {
  const uint32_t expected[kFormatCodeCount] = {0x06, 0x02, 0x04, 0x05, 0x07, 0x30, 0x2E, 0x12,
                                               0x0C, 0x05, 0x0E, 0x05, 0x0F, 0x19, 0x11, 0x1E,
                                               0x28, 0x1C, 0x00, 0x33, 0x24, 0x13, 0x1F, 0x0B};
  for (uint32_t code = 0; code < kFormatCodeCount; ++code) {
    EXPECT_EQ(DeviceFormatOfCode(code), expected[code]) << code;
    // Code 18 maps to 0x00, which needs a format entry like the others, so a device format of zero
    // cannot be taken to mean no format.
    ASSERT_NE(FindFormatInfo(expected[code]), nullptr) << code;
  }
  // Codes from 24 up fall back to 0x05, and unmatched device formats fall back to code 3. A result
  // of 3 therefore does not prove that the format was known.
  EXPECT_EQ(DeviceFormatOfCode(24), 0x05u);
  EXPECT_EQ(DeviceFormatOfCode(1000), 0x05u);
  EXPECT_EQ(FormatCodeOfDevice(0x05), 3u);  // codes 9 and 11 share it
  EXPECT_EQ(FormatCodeOfDevice(0x0B), 23u);
  EXPECT_EQ(FormatCodeOfDevice(0x2A), 3u);  // no code of its own
  EXPECT_EQ(FormatCodeOfDevice(0x99), 3u);
}

TEST(DeviceFormatsTest, StorageAndPitchFollowTheFormat) {
  EXPECT_TRUE(IsSwizzledFormat(f::kA8R8G8B8));
  EXPECT_TRUE(IsSwizzledFormat(f::kP8));
  EXPECT_FALSE(IsSwizzledFormat(f::kDxt1));  // block formats are not swizzled
  EXPECT_TRUE(IsBlockFormat(f::kDxt5));
  EXPECT_TRUE(IsLinearFormat(f::kLinearA8R8G8B8));
  EXPECT_TRUE(IsDepthFormat(f::kLinearD24S8));
  EXPECT_FALSE(IsSwizzledFormat(0x99));
  // A depth format is viewed as a colour format with texels of the same size, 32 bits here and 16
  // bits below. A format without depth comes back unchanged.
  EXPECT_EQ(ColourViewFormat(f::kLinearD24S8), f::kLinearA8R8G8B8);
  EXPECT_EQ(ColourViewFormat(f::kLinearD16), f::kLinearR5G6B5);
  EXPECT_EQ(ColourViewFormat(f::kA8R8G8B8), f::kA8R8G8B8);
  EXPECT_EQ(RowPitch(f::kLinearA8R8G8B8, 640), 2560u);
  // Ten texels of 4 bytes make 40, which a linear format rounds up to 64. The swizzled format on
  // the next line keeps the 40, because the rounding belongs to linear storage.
  EXPECT_EQ(RowPitch(f::kLinearA8R8G8B8, 10), 64u);  // rounded up to 64
  EXPECT_EQ(RowPitch(f::kA8R8G8B8, 10), 40u);
  EXPECT_EQ(RowPitch(f::kR5G6B5, 8), 16u);
  EXPECT_EQ(RowPitch(f::kDxt1, 16), 32u);  // 4 blocks of 8 bytes
  EXPECT_EQ(RowPitch(f::kDxt3, 2), 16u);   // at least one block
  EXPECT_EQ(RowPitch(0x99, 16), 0u);
}

TEST(TextureLayoutTest, LevelsFacesAndSlicesLieOneAfterTheOther) {
  TextureDesc flat{TextureKind::kFlat, 8, 4, 1, 4, f::kA8R8G8B8, 0};
  // 8x4, 4x2, 2x1, 1x1 texels of 4 bytes.
  EXPECT_EQ(TextureByteSize(flat), (32u + 8u + 2u + 1u) * 4u);
  TextureLevel level;
  ASSERT_TRUE(FindTextureLevel(flat, 2, 0, &level));
  // Levels 0 and 1 come first: (32 + 8) texels of 4 bytes make 160. The size halves per level, so
  // 8x4 is 2x1 at level 2.
  EXPECT_EQ(level.offset, 160u);
  EXPECT_EQ(level.width, 2u);
  EXPECT_EQ(level.height, 1u);
  // Four levels are numbered 0 to 3, so 4 is the first index refused.
  EXPECT_FALSE(FindTextureLevel(flat, 4, 0, &level));

  TextureDesc cube{TextureKind::kCube, 4, 4, 1, 1, f::kA8R8G8B8, 0};
  // A face holds 4 x 4 x 4 = 64 bytes and is padded to 128, so face 5 starts at 640 rather than
  // 320.
  EXPECT_EQ(TextureByteSize(cube), 6u * 128u);  // each face rounded up to 128 bytes
  ASSERT_TRUE(FindTextureLevel(cube, 0, 5, &level));
  EXPECT_EQ(level.offset, 5u * 128u);

  TextureDesc volume{TextureKind::kVolume, 4, 4, 2, 2, f::kL8, 0};
  // Depth halves along with width and height: 4x4x2 is 32 one-byte texels and the next level,
  // 2x2x1, is 4. A slice of level 0 takes 4 x 4 = 16 bytes.
  EXPECT_EQ(TextureByteSize(volume), 32u + 4u);
  ASSERT_TRUE(FindTextureLevel(volume, 0, 0, &level));
  EXPECT_EQ(level.slice_pitch, 16u);

  TextureDesc dxt{TextureKind::kFlat, 8, 8, 1, 4, f::kDxt1, 0};
  // In 4x4 blocks of 8 bytes, 8x8 needs four blocks, while 4x4, 2x2 and 1x1 need one apiece: 7 x 8
  // = 56 bytes.
  EXPECT_EQ(TextureByteSize(dxt), (4u + 1u + 1u + 1u) * 8u);  // small levels keep a whole block
}

// A refused description must also have a byte size of 0, so code that asks for the size alone can
// still tell that the layout is impossible.
TEST(TextureLayoutTest, DescriptionsTheDeviceCannotHoldAreRefused) {
  struct Case {
    const char* what;
    TextureDesc desc;
  };
  // The values are picked so that the named rule is the one broken. A 4x4 texture has three levels
  // (4, 2, 1), so four are too many. A pitch of 128 is a multiple of 64 but below the 256 bytes of
  // a 64-texel row, while 96 covers the 32 bytes of an 8-texel row but is no multiple of 64.
  const Case cases[] = {
      {"unknown format", {TextureKind::kFlat, 4, 4, 1, 1, 0x99, 0}},
      {"zero width", {TextureKind::kFlat, 0, 4, 1, 1, f::kA8R8G8B8, 0}},
      {"too large", {TextureKind::kFlat, 8192, 4, 1, 1, f::kA8R8G8B8, 0}},
      {"swizzled, not a power of two", {TextureKind::kFlat, 6, 4, 1, 1, f::kA8R8G8B8, 0}},
      {"too many levels", {TextureKind::kFlat, 4, 4, 1, 4, f::kA8R8G8B8, 0}},
      {"no levels", {TextureKind::kFlat, 4, 4, 1, 0, f::kA8R8G8B8, 0}},
      {"linear with levels", {TextureKind::kFlat, 64, 64, 1, 2, f::kLinearA8R8G8B8, 0}},
      {"linear pitch too small", {TextureKind::kFlat, 64, 4, 1, 1, f::kLinearA8R8G8B8, 128}},
      {"linear pitch not a multiple of 64", {TextureKind::kFlat, 8, 4, 1, 1, f::kLinearA8R8G8B8, 96}},
      {"linear cube", {TextureKind::kCube, 8, 8, 1, 1, f::kLinearA8R8G8B8, 0}},
      {"cube not square", {TextureKind::kCube, 8, 4, 1, 1, f::kA8R8G8B8, 0}},
      {"flat with depth", {TextureKind::kFlat, 8, 8, 2, 1, f::kA8R8G8B8, 0}},
      {"block volume", {TextureKind::kVolume, 8, 8, 2, 1, f::kDxt1, 0}},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(CheckTextureDesc(c.desc, &error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
    EXPECT_EQ(TextureByteSize(c.desc), 0u) << c.what;
  }
}

TEST(TextureHeaderTest, HeadersRoundTripThroughTheirBytes) {
  // The level counts of 9 and 7 are full chains, from 256 and from 64 down to 1. The 100-texel
  // linear row is 400 bytes, rounded up to 448.
  const TextureDesc descs[] = {
      {TextureKind::kFlat, 256, 64, 1, 9, f::kA8R8G8B8, 0},
      {TextureKind::kFlat, 1, 1, 1, 1, f::kP8, 0},
      {TextureKind::kFlat, 640, 480, 1, 1, f::kLinearA8R8G8B8, 2560},
      {TextureKind::kFlat, 100, 3, 1, 1, f::kLinearX8R8G8B8, 448},
      {TextureKind::kCube, 128, 128, 1, 1, f::kA8R8G8B8, 0},
      {TextureKind::kVolume, 32, 32, 32, 1, f::kA8R8G8B8, 0},
      {TextureKind::kFlat, 64, 64, 1, 7, f::kDxt5, 0},
  };
  for (const TextureDesc& desc : descs) {
    TextureHeader header;
    std::string error;
    ASSERT_TRUE(EncodeTextureHeader(desc, &header, &error)) << error;
    EXPECT_EQ(header.common, kCommonNewTexture);
    uint8_t bytes[kTextureHeaderSize];
    WriteTextureHeader(header, bytes);
    TextureDesc back;
    ASSERT_TRUE(DecodeTextureHeader(ReadTextureHeader(bytes), &back, &error)) << error;
    EXPECT_EQ(back.kind, desc.kind);
    EXPECT_EQ(back.width, desc.width);
    EXPECT_EQ(back.height, desc.height);
    EXPECT_EQ(back.depth, desc.depth);
    EXPECT_EQ(back.levels, desc.levels);
    EXPECT_EQ(back.format, desc.format);
    // A description may carry a pitch of 0 and leave it to be derived, so the effective pitches
    // are compared and not the fields themselves.
    EXPECT_EQ(TexturePitch(back), TexturePitch(desc));
  }
}

TEST(TextureHeaderTest, WordsAreLaidOutAsDocumented) {
  TextureHeader header;
  ASSERT_TRUE(EncodeTextureHeader({TextureKind::kFlat, 256, 64, 1, 9, f::kA8R8G8B8, 0}, &header, nullptr));
  // Read by hex digits from the top: depth logarithm 0, height 6, width 8, levels 9, two digits of
  // format, dimensions 2, and flags 0.
  EXPECT_EQ(header.format, 0x06890620u);  // log2 64 = 6, log2 256 = 8, 9 levels, format 6, 2 dimensions
  EXPECT_EQ(header.size, 0u);
  // The linear form the sample data writes: format 0x12, one level, two
  // dimensions; size word width - 1, height - 1, pitch / 64 - 1.
  ASSERT_TRUE(
      EncodeTextureHeader({TextureKind::kFlat, 100, 3, 1, 1, f::kLinearA8R8G8B8, 0}, &header, nullptr));
  EXPECT_EQ(header.format, 0x00011220u);
  // That is 100 - 1, 3 - 1 and 448 / 64 - 1. Storing one less than the value lets a field of zero
  // mean one texel or one 64-byte unit.
  EXPECT_EQ(header.size, 99u | 2u << 12 | 6u << 24);
  ASSERT_TRUE(EncodeTextureHeader({TextureKind::kCube, 8, 8, 1, 1, f::kA8R8G8B8, 0}, &header, nullptr));
  EXPECT_EQ(header.format & kHeaderFormatCube, kHeaderFormatCube);
  // A null error pointer is allowed even when the description is refused; 6 is not a power of two.
  EXPECT_FALSE(EncodeTextureHeader({TextureKind::kFlat, 6, 6, 1, 1, f::kA8R8G8B8, 0}, &header, nullptr));
}

TEST(TextureHeaderTest, BadHeadersAreRefusedWithAReason) {
  struct Case {
    const char* what;
    TextureHeader header;
  };
  // Most format words vary 0x00010620, a swizzled 1x1 texture with one level, or 0x00011220, its
  // linear counterpart. In 0x0D010620 the height logarithm is 13, which means 8192 texels, and
  // 0x00020620 asks for two levels of a 1x1 texture.
  const Case cases[] = {
      {"not a texture", {0x00020001u, 0, 0, 0x00011220u, 0}},
      {"unknown format", {kCommonNewTexture, 0, 0, 0x00019920u, 0}},
      {"reserved bits", {kCommonNewTexture, 0, 0, 0x00011221u, 0}},
      {"no levels", {kCommonNewTexture, 0, 0, 0x00000620u, 0}},
      {"one dimension", {kCommonNewTexture, 0, 0, 0x00010610u, 0}},
      {"cube of three dimensions", {kCommonNewTexture, 0, 0, 0x00010634u, 0}},
      {"size beyond 4096", {kCommonNewTexture, 0, 0, 0x0D010620u, 0}},
      {"flat with a depth", {kCommonNewTexture, 0, 0, 0x10010620u, 0}},
      {"size word on a swizzled format", {kCommonNewTexture, 0, 0, 0x00010620u, 5}},
      {"logarithms on a linear format", {kCommonNewTexture, 0, 0, 0x00111220u, 0}},
      {"more levels than the size has", {kCommonNewTexture, 0, 0, 0x00020620u, 0}},
  };
  for (const Case& c : cases) {
    TextureDesc desc;
    // A value no header here encodes, so the check below shows that a refused decode leaves the
    // output alone.
    desc.width = 77;
    std::string error;
    EXPECT_FALSE(DecodeTextureHeader(c.header, &desc, &error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
    EXPECT_EQ(desc.width, 77u) << c.what;  // untouched
  }
}

TEST(TextureHeaderTest, ATextureMustFitTheBytesGiven) {
  TextureHeader header;
  ASSERT_TRUE(EncodeTextureHeader({TextureKind::kFlat, 16, 16, 1, 5, f::kA8R8G8B8, 0}, &header, nullptr));
  // Five levels of 16x16, 8x8, 4x4, 2x2 and 1x1 texels make 341 x 4 = 1364 bytes. Exactly that
  // many is enough, and one byte fewer is refused.
  const uint64_t bytes = (256 + 64 + 16 + 4 + 1) * 4;
  TextureDesc desc;
  std::string error;
  EXPECT_TRUE(DecodeTextureHeaderFor(header, bytes, &desc, &error)) << error;
  EXPECT_FALSE(DecodeTextureHeaderFor(header, bytes - 1, &desc, &error));
  EXPECT_NE(error.find("needs 1364 bytes, 1363 given"), std::string::npos) << error;
  // The package's waiting and filled markers are texture common words.
  header.common = 0x00042711u;
  EXPECT_TRUE(DecodeTextureHeaderFor(header, bytes, &desc, &error)) << error;
}

TEST(TextureHeaderTest, TheDataToolsHeadersDecodeHere) {
  for (auto [width, height] : {std::pair{1u, 1u}, {5u, 2u}, {128u, 64u}, {640u, 480u}}) {
    TextureHeader header = SampleTextureHeader(width, height);
    // The format word takes no size argument: a linear texture keeps its dimensions in the size
    // word, so one format word serves all four sizes.
    EXPECT_EQ(header.format, SampleTextureFormatWord());
    EXPECT_EQ(header.size, SampleTextureSizeWord(width, height));
    header.common = 0x00042711u;  // waiting for the pack
    TextureDesc desc;
    std::string error;
    // The widening to 64 bits comes before the multiplication, so the byte count cannot wrap in 32
    // bits.
    ASSERT_TRUE(DecodeTextureHeaderFor(header, uint64_t{SampleTexturePitch(width)} * height, &desc, &error))
        << error;
    EXPECT_EQ(desc.width, width);
    EXPECT_EQ(desc.height, height);
    EXPECT_EQ(desc.format, f::kLinearA8R8G8B8);
    EXPECT_EQ(TexturePitch(desc), SampleTexturePitch(width));
  }
}

}  // namespace
}  // namespace platform
