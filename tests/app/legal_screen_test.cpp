/*
 * Checks the TGA decoder against pictures built in memory, some by the project's encoder and some
 * from hand-written headers and pixel bytes. A test decodes into a fresh Surface, a display-sized
 * array filled with one cleared colour, so a pixel the decoder left alone can be told from one it
 * wrote. The result code and chosen pixels then show how row order, skipped data, clipping and bad
 * input are handled.
 */
#include "app/legal_screen.h"

#include <gtest/gtest.h>

#include <vector>

#include "content/tga_writer.h"

namespace {

constexpr uint32_t kW = platform::kDisplayWidth;
constexpr uint32_t kH = platform::kDisplayHeight;
// The top byte tells cleared black from drawn black: the decoder stores colours with a zero top
// byte, so a drawn black pixel reads 0.
constexpr uint32_t kCleared = 0xFF000000u;

struct Surface {
  std::vector<uint32_t> pixels = std::vector<uint32_t>(kW * kH, kCleared);
  platform::LockedSurface Locked() { return {pixels.data(), kW, kH, kW}; }
  uint32_t At(uint32_t x, uint32_t y) const { return pixels[y * kW + x]; }
  bool Untouched() const {
    for (uint32_t p : pixels)
      if (p != kCleared) return false;
    return true;
  }
};

// A 640x480 picture whose pixel (x, y) (top row first) has a distinct colour.
std::vector<uint32_t> Pattern() {
  std::vector<uint32_t> p(kW * kH);
  for (uint32_t y = 0; y < kH; ++y)
    for (uint32_t x = 0; x < kW; ++x) p[y * kW + x] = ((x & 0xFF) << 16) | ((y & 0xFF) << 8) | 0x5A;
  return p;
}

// Builds the 18-byte header alone; callers append what follows it. Sizes go low byte first, so a
// width of 640 (0x0280) becomes 0x80, 0x02. Descriptor 0x20 puts the first stored row at the top.
std::vector<uint8_t> Header(uint8_t type, uint16_t w, uint16_t h, uint8_t depth, uint8_t descriptor = 0) {
  std::vector<uint8_t> t(18, 0);
  t[2] = type;
  t[12] = w & 0xFF;
  t[13] = w >> 8;
  t[14] = h & 0xFF;
  t[15] = h >> 8;
  t[16] = depth;
  t[17] = descriptor;
  return t;
}

TEST(DecodeTgaToFrame, BottomUpPicturesLandTheRightWayUpInBothEncodings) {
  const std::vector<uint32_t> picture = Pattern();
  for (bool rle : {false, true}) {
    SCOPED_TRACE(rle ? "run-length" : "uncompressed");
    const std::vector<uint8_t> tga = EncodeTga24(picture.data(), kW, kH, rle);
    Surface s;
    EXPECT_EQ(DecodeTgaToFrame(tga.data(), tga.size(), s.Locked()), TgaDecodeResult::kDrawn);
    for (uint32_t y : {0u, 1u, 240u, 479u})
      for (uint32_t x : {0u, 1u, 300u, 639u}) EXPECT_EQ(s.At(x, y), picture[y * kW + x] & 0xFFFFFF);
  }
}

TEST(DecodeTgaToFrame, TopLeftOriginIsNotFlipped) {
  std::vector<uint8_t> tga = Header(2, 2, 2, 24, 0x20);
  // Row 0 (top): red, green; row 1: blue, white. Stored as B, G, R.
  const uint8_t pixels[] = {0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255};
  tga.insert(tga.end(), pixels, pixels + sizeof pixels);
  Surface s;
  EXPECT_EQ(DecodeTgaToFrame(tga.data(), tga.size(), s.Locked()), TgaDecodeResult::kDrawn);
  EXPECT_EQ(s.At(0, 0), 0xFF0000u);
  EXPECT_EQ(s.At(1, 0), 0x00FF00u);
  EXPECT_EQ(s.At(0, 1), 0x0000FFu);
  EXPECT_EQ(s.At(1, 1), 0xFFFFFFu);
}

TEST(DecodeTgaToFrame, PairsOfBlackPixelsKeepTheClearedSurface) {
  std::vector<uint8_t> tga = Header(2, 4, 1, 24, 0x20);
  // Pixels are judged two at a time: 0 and 1 are both black and are left out, while 2 and 3 are
  // both stored because 3 has colour.
  const uint8_t pixels[] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 9, 9, 9};
  tga.insert(tga.end(), pixels, pixels + sizeof pixels);
  Surface s;
  DecodeTgaToFrame(tga.data(), tga.size(), s.Locked());
  EXPECT_EQ(s.At(0, 0), kCleared);
  EXPECT_EQ(s.At(1, 0), kCleared);
  EXPECT_EQ(s.At(2, 0), 0u);  // written: its partner is not black
  EXPECT_EQ(s.At(3, 0), 0x090909u);
}

TEST(DecodeTgaToFrame, ColourMapIsSkippedBeforeTruecolourPixels) {
  std::vector<uint8_t> tga = Header(2, 2, 1, 24, 0x20);
  // Three id bytes and two entries of three bytes make nine bytes to skip, so the pixels start at
  // offset 27 with B, G, R of 10, 20, 30, or 0x1E140A.
  tga[0] = 3;  // image id of three bytes
  tga[1] = 1;  // a colour map of two 24-bit entries
  tga[5] = 2;
  tga[7] = 24;
  const uint8_t rest[] = {'i', 'd', '!', 1, 1, 1, 2, 2, 2, 10, 20, 30, 40, 50, 60};
  tga.insert(tga.end(), rest, rest + sizeof rest);
  Surface s;
  EXPECT_EQ(DecodeTgaToFrame(tga.data(), tga.size(), s.Locked()), TgaDecodeResult::kDrawn);
  EXPECT_EQ(s.At(0, 0), 0x1E140Au);
  EXPECT_EQ(s.At(1, 0), 0x3C3228u);
}

TEST(DecodeTgaToFrame, BadPicturesDrawNothing) {
  const std::vector<uint32_t> picture = Pattern();
  const std::vector<uint8_t> good = EncodeTga24(picture.data(), kW, kH, false);
  const std::vector<uint8_t> good_rle = EncodeTga24(picture.data(), kW, kH, true);
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    TgaDecodeResult expected;
  };
  // The first two cases have no pixel data either, yet must report depth or type, so those checks
  // come before the length check.
  std::vector<Case> cases = {
      {"16-bit depth", Header(2, 640, 480, 16), TgaDecodeResult::kUnsupportedDepth},
      {"no image data", Header(0, 640, 480, 24), TgaDecodeResult::kUnsupportedType},
      {"short header", std::vector<uint8_t>(good.begin(), good.begin() + 10), TgaDecodeResult::kTruncated},
      {"pixels cut short", std::vector<uint8_t>(good.begin(), good.end() - 1), TgaDecodeResult::kTruncated},
      {"packets cut short", std::vector<uint8_t>(good_rle.begin(), good_rle.end() - 2),
       TgaDecodeResult::kTruncated},
  };
  Case map_past_end{"colour map past the end", Header(2, 1, 1, 24), TgaDecodeResult::kTruncated};
  map_past_end.bytes[1] = 1;
  map_past_end.bytes[5] = 0xFF;
  map_past_end.bytes[7] = 32;
  cases.push_back(map_past_end);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Surface s;
    EXPECT_EQ(DecodeTgaToFrame(c.bytes.data(), c.bytes.size(), s.Locked()), c.expected);
    // Holds for the cut run-length file too, whose earlier packets are intact, so the shortage has
    // to be found before any pixel is stored.
    EXPECT_TRUE(s.Untouched());
  }
}

TEST(DecodeTgaToFrame, RunPastTheImageStopsDecodingThere) {
  std::vector<uint8_t> tga = Header(10, 2, 1, 24, 0x20);
  // The low seven bits of a packet byte hold the count minus one. The second run needs two pixels
  // where one is left, so none of it is drawn.
  const uint8_t packets[] = {0x80, 7, 7, 7, 0x81, 9, 9, 9};  // one pixel, then a run of two
  tga.insert(tga.end(), packets, packets + sizeof packets);
  Surface s;
  EXPECT_EQ(DecodeTgaToFrame(tga.data(), tga.size(), s.Locked()), TgaDecodeResult::kRunPastImage);
  EXPECT_EQ(s.At(0, 0), 0x070707u);
  EXPECT_EQ(s.At(1, 0), kCleared);
}

TEST(DecodeTgaToFrame, LargerPicturesAreClippedToTheSurface) {
  std::vector<uint8_t> tga = Header(10, 700, 500, 24, 0x20);
  // The 350,000 pixels make 2,734 full runs of 128 and a last one of 48. Runs cross from row to
  // row, so clipping must also work inside a run.
  for (uint32_t i = 0; i < 700u * 500u; i += 128) {
    const uint32_t n = std::min<uint32_t>(128, 700u * 500u - i);
    tga.push_back(static_cast<uint8_t>(0x80 | (n - 1)));
    tga.insert(tga.end(), {1, 2, 3});
  }
  Surface s;
  EXPECT_EQ(DecodeTgaToFrame(tga.data(), tga.size(), s.Locked()), TgaDecodeResult::kDrawn);
  EXPECT_EQ(s.At(639, 479), 0x030201u);
}

}  // namespace
