/*
 * Checks the conversion of images between linear rows and swizzled order, where the bits of x, y
 * and z are interleaved into one texel index. Numbered builds patterned linear images, and the
 * round-trip tests swizzle them, unswizzle the result and compare it with the source. A wrong but
 * reversible order would survive that, so these tests also look up a texel through
 * MakeSwizzleMasks and SwizzledIndex, while the first test pins masks and a 4 x 4 layout to
 * written-out values. The last test passes arguments that must be refused and checks that the
 * swizzled buffer stays as it was.
 */
#include "platform/graphics/swizzle.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace platform {
namespace {

// A linear image whose every byte tells its texel and byte.
std::vector<uint8_t> Numbered(uint32_t width, uint32_t height, uint32_t depth, uint32_t n, uint32_t pitch,
                              uint32_t slice) {
  // Bytes outside the texels keep 0xEE. The round-trip tests prefill their output with the same
  // value, so comparing whole buffers also fails if padding gets overwritten.
  std::vector<uint8_t> bytes(size_t{slice} * depth, 0xEE);
  for (uint32_t z = 0; z < depth; ++z)
    for (uint32_t y = 0; y < height; ++y)
      for (uint32_t x = 0; x < width; ++x)
        for (uint32_t b = 0; b < n; ++b)
          bytes[size_t{z} * slice + size_t{y} * pitch + x * n + b] =
              static_cast<uint8_t>(x * 7 + y * 13 + z * 29 + b);
  return bytes;
}

TEST(SwizzleTest, TexelsInterleaveTheBitsOfXAndYStartingWithX) {
  // 4 x 4: index = x0 | y0 << 1 | x1 << 2 | y1 << 3.
  const uint8_t expected4x4[4][4] = {{0, 1, 4, 5}, {2, 3, 6, 7}, {8, 9, 12, 13}, {10, 11, 14, 15}};
  std::vector<uint8_t> linear(16);
  for (uint32_t i = 0; i < 16; ++i) linear[i] = static_cast<uint8_t>(i);  // texel (x, y) holds y * 4 + x
  std::vector<uint8_t> swizzled(16);
  // Texel (3, 2) holds 11, and its index is 1 | 1 << 2 | 1 << 3 = 13, so swizzled[13] must be 11.
  ASSERT_TRUE(SwizzleRect(linear.data(), linear.size(), 4, swizzled.data(), swizzled.size(), 4, 4, 1));
  for (uint32_t y = 0; y < 4; ++y)
    for (uint32_t x = 0; x < 4; ++x) EXPECT_EQ(swizzled[expected4x4[y][x]], y * 4 + x) << x << "," << y;

  // Rectangles: the longer axis carries on alone once the other runs out.
  const SwizzleMasks wide = MakeSwizzleMasks(8, 2, 1);
  EXPECT_EQ(wide.x, 0b1101u);
  EXPECT_EQ(wide.y, 0b0010u);
  const SwizzleMasks tall = MakeSwizzleMasks(2, 8, 1);
  EXPECT_EQ(tall.x, 0b0001u);
  EXPECT_EQ(tall.y, 0b1110u);
  // x = 5 (101) spreads over mask 1101 as 1001, y = 1 lands on 0010, and together they give 1011.
  EXPECT_EQ(SwizzledIndex(wide, 5, 1, 0), 0b1011u);
  // With three axes the turn goes x, y, z, so the second bit of x comes after z, at bit 3.
  const SwizzleMasks box = MakeSwizzleMasks(4, 2, 2);
  EXPECT_EQ(box.x, 0b1001u);
  EXPECT_EQ(box.y, 0b0010u);
  EXPECT_EQ(box.z, 0b0100u);
  // Sides of 1 need no index bits, so the one texel sits at index 0.
  const SwizzleMasks one = MakeSwizzleMasks(1, 1, 1);
  EXPECT_EQ(one.x | one.y | one.z, 0u);
}

TEST(SwizzleTest, RectanglesRoundTripAtEverySizeAndTexelWidth) {
  struct Case {
    uint32_t width, height, n, pitch;
  };
  const Case cases[] = {
      {64, 64, 4, 256}, {256, 16, 2, 512}, {8, 128, 1, 8},  {1, 1, 4, 4},
      {1, 8, 16, 16},   {32, 1, 8, 256},   {16, 16, 4, 128}};  // the last two with padded rows
  for (const Case& c : cases) {
    const uint32_t slice = c.pitch * c.height;
    const std::vector<uint8_t> linear = Numbered(c.width, c.height, 1, c.n, c.pitch, slice);
    std::vector<uint8_t> swizzled(size_t{c.width} * c.height * c.n);
    ASSERT_TRUE(SwizzleRect(linear.data(), linear.size(), c.pitch, swizzled.data(), swizzled.size(), c.width,
                            c.height, c.n));
    std::vector<uint8_t> back(linear.size(), 0xEE);
    ASSERT_TRUE(UnswizzleRect(swizzled.data(), swizzled.size(), back.data(), back.size(), c.pitch, c.width,
                              c.height, c.n));
    EXPECT_EQ(back, linear) << c.width << "x" << c.height << " n " << c.n;
    // Texel (x, y) sits at its swizzled index.
    const SwizzleMasks masks = MakeSwizzleMasks(c.width, c.height, 1);
    // The last column sets every bit of the x mask and the middle row only the top bit of y, as x
    // 63, y 32 for 64 x 64. A height of 1 gives y 0.
    const uint32_t x = c.width - 1, y = c.height / 2;
    EXPECT_EQ(swizzled[size_t{SwizzledIndex(masks, x, y, 0)} * c.n], linear[size_t{y} * c.pitch + x * c.n]);
  }
}

TEST(SwizzleTest, BoxesRoundTrip) {
  // Four rows of 16 bytes take 64 of each 96-byte slice, so stepping by pitch * h instead of slice
  // would read the wrong bytes from the second slice on.
  const uint32_t w = 8, h = 4, d = 16, n = 2, pitch = w * n, slice = pitch * h + 32;
  const std::vector<uint8_t> linear = Numbered(w, h, d, n, pitch, slice);
  std::vector<uint8_t> swizzled(size_t{w} * h * d * n);
  ASSERT_TRUE(
      SwizzleBox(linear.data(), linear.size(), pitch, slice, swizzled.data(), swizzled.size(), w, h, d, n));
  std::vector<uint8_t> back(linear.size(), 0xEE);
  ASSERT_TRUE(
      UnswizzleBox(swizzled.data(), swizzled.size(), back.data(), back.size(), pitch, slice, w, h, d, n));
  EXPECT_EQ(back, linear);
  const SwizzleMasks masks = MakeSwizzleMasks(w, h, d);
  // The linear offset is 9 * 96 + 2 * 16 + 3 * 2 = 902.
  EXPECT_EQ(swizzled[size_t{SwizzledIndex(masks, 3, 2, 9)} * n],
            linear[size_t{9} * slice + 2 * pitch + 3 * n]);
}

TEST(SwizzleTest, SizesAndBuffersAreCheckedBeforeAnythingIsWritten) {
  std::vector<uint8_t> linear(4096, 1), swizzled(4096, 2);
  const std::vector<uint8_t> untouched = swizzled;
  // The pitch is exactly 6 * 4, so the width alone is the reason to refuse. The next call likewise
  // has a fitting pitch of 4 * 3.
  EXPECT_FALSE(
      SwizzleRect(linear.data(), linear.size(), 24, swizzled.data(), swizzled.size(), 6, 4, 4));  // 6 wide
  EXPECT_FALSE(
      SwizzleRect(linear.data(), linear.size(), 12, swizzled.data(), swizzled.size(), 4, 4, 3));  // 3 bytes
  EXPECT_FALSE(
      SwizzleRect(linear.data(), linear.size(), 8, swizzled.data(), swizzled.size(), 4, 4, 4));  // pitch
  // Four rows of 16 bytes need 64, so 63 is the largest size that must fail.
  EXPECT_FALSE(
      SwizzleRect(linear.data(), 63, 16, swizzled.data(), swizzled.size(), 4, 4, 4));  // linear short
  EXPECT_FALSE(
      SwizzleRect(linear.data(), linear.size(), 16, swizzled.data(), 63, 4, 4, 4));  // swizzled short
  EXPECT_FALSE(SwizzleRect(linear.data(), linear.size(), 0, swizzled.data(), swizzled.size(), 0, 4, 4));
  EXPECT_FALSE(SwizzleRect(nullptr, 64, 16, swizzled.data(), swizzled.size(), 4, 4, 4));
  // Four rows at pitch 16 take 64 bytes, so slices 32 bytes apart would overlap.
  EXPECT_FALSE(
      SwizzleBox(linear.data(), linear.size(), 16, 32, swizzled.data(), swizzled.size(), 4, 4, 2, 4));
  EXPECT_FALSE(UnswizzleRect(swizzled.data(), 15, linear.data(), linear.size(), 4, 2, 2, 4));
  EXPECT_FALSE(UnswizzleRect(swizzled.data(), swizzled.size(), linear.data(), linear.size(), 4, 8192, 1, 1));
  // This comparison has to precede the call below, which succeeds and writes to swizzled. That
  // call offers 112 linear bytes where four whole pitches would be 128.
  EXPECT_EQ(swizzled, untouched);
  // The last row needs only its own bytes, not a whole pitch.
  EXPECT_TRUE(SwizzleRect(linear.data(), 32 * 3 + 16, 32, swizzled.data(), 64, 4, 4, 4));
}

}  // namespace
}  // namespace platform
