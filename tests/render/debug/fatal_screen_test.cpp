/*
 * Draws text into a plain pixel vector and compares it with the font image bit by bit, then checks
 * pen movement, wrapping, clipping, darkening and clearing. The pen, its colour and the frame
 * buffer are global state. Use therefore fills the vector, resets that state and only then hands
 * over the pixel pointer, and TearDown resets it again before the vector goes away. After a reset
 * the pen stands at (50, 50), and a printed character moves it 12 pixels to the right.
 */
#include "render/debug/fatal_screen.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Drawing leaves the alpha byte alone, so on this background a text pixel reads 0xFF000000 | rgb
// and a shadow pixel 0xFF000000.
constexpr uint32_t kBackground = 0xFF808080u;

// A frame buffer with a fresh screen state pointed at it.
class FatalScreenTest : public ::testing::Test {
 protected:
  void Use(uint32_t width, uint32_t height) {
    width_ = width;
    pixels_.assign(size_t{width} * height, kBackground);
    FatalScreenReset();
    // Height comes before width here, the reverse of the order in Use. The pointer is taken after
    // assign, which may move the storage.
    FatalSetFrameBuffer(pixels_.data(), height, width);
  }
  void SetUp() override { Use(640, 480); }
  void TearDown() override { FatalScreenReset(); }

  uint32_t At(int x, int y) const { return pixels_[size_t(y) * width_ + x]; }

  // Whether the font image has the pixel (col, row) of the glyph of c set.
  static bool FontBit(char c, int col, int row) {
    // The glyphs stand side by side in one wide one-bit image, so x counts columns across all of
    // them. The leftmost pixel of a byte is its top bit: x = 10 reads byte 1 with mask 0x20. The
    // index is not range-checked, so c must have a glyph.
    const int x = kFatalGlyphWidth * (c - kFatalFirstGlyph) + col;
    return (FatalFontImage()[row * kFatalFontRowBytes + x / 8] & (0x80 >> (x % 8))) != 0;
  }

  // Checks that the glyph of c is drawn at (x, y) in `rgb`, with its set
  // pixels exactly where the font image has them.
  void ExpectGlyph(char c, int x, int y, uint32_t rgb) const {
    int set = 0;
    for (int row = 0; row < kFatalGlyphHeight; ++row) {
      for (int col = 0; col < kFatalGlyphWidth; ++col) {
        const uint32_t pixel = At(x + col, y + row);
        if (FontBit(c, col, row)) {
          ++set;
          EXPECT_EQ(pixel, 0xFF000000u | rgb) << c << " at " << col << "," << row;
        } else {
          // A clear font pixel is either untouched or holds the black shadow of a set pixel up and
          // to its left.
          EXPECT_TRUE(pixel == kBackground || pixel == 0xFF000000u) << c << " at " << col << "," << row;
        }
      }
    }
    // A blank glyph would pass the comparisons above without anything having been drawn.
    EXPECT_GT(set, 0) << c;
  }

  uint32_t width_ = 0;
  std::vector<uint32_t> pixels_;
};

TEST_F(FatalScreenTest, LowerCaseIsDrawnAsCapitalsAndColourBytesSwitchThePen) {
  FatalSetPenColour(FatalColourWord(kFatalGreen));
  // The literal is split because the b would otherwise be read as another hex digit of the escape.
  FatalPrintText("a\x02" "b");
  ExpectGlyph('A', 50, 50, 0x00FF00u);
  ExpectGlyph('B', 62, 50, 0xFF0000u);
  // Two glyphs of 12 pixels move the pen from 50 to 74; the colour byte does not advance it.
  EXPECT_EQ(FatalPenX(), 74);
  // The colour byte counts for the printed string only: the stored pen colour is still the green
  // set before.
  EXPECT_EQ(FatalPenColour(), 0x0000FF00u);
}

TEST_F(FatalScreenTest, ShadowIsBlackOnePixelRightAndDownKeepingAlpha) {
  pixels_.assign(pixels_.size(), 0x12808080u);
  FatalPrintText("\x01I");
  // Find a set pixel whose lower-right neighbour is not part of the glyph.
  bool found = false;
  // Both loops stop one short of the glyph's edge, so the neighbour at (col + 1, row + 1) is still
  // inside the same glyph.
  for (int row = 0; row + 1 < kFatalGlyphHeight && !found; ++row) {
    for (int col = 0; col + 1 < kFatalGlyphWidth && !found; ++col) {
      if (FontBit('I', col, row) && !FontBit('I', col + 1, row + 1)) {
        EXPECT_EQ(At(50 + col, 50 + row), 0x12FFFFFFu);
        EXPECT_EQ(At(51 + col, 51 + row), 0x12000000u);
        found = true;
      }
    }
  }
  EXPECT_TRUE(found);
}

TEST_F(FatalScreenTest, EachColourByteGivesItsColour) {
  const struct {
    char byte;
    uint32_t rgb;
  } cases[] = {{kFatalWhite, 0xFFFFFF}, {kFatalRed, 0xFF0000},    {kFatalGreen, 0x00FF00},  {kFatalBlue, 0x0000FF},
               {kFatalYellow, 0xFFFF00}, {kFatalCyan, 0x00FFFF}, {kFatalMagenta, 0xFF00FF}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.byte));
    // A fresh buffer and pen for each colour put the H at (50, 50) again, on clean background.
    Use(640, 480);
    const char text[] = {c.byte, 'H', '\0'};
    FatalPrintText(text);
    ExpectGlyph('H', 50, 50, c.rgb);
  }
}

TEST_F(FatalScreenTest, CharactersWithoutAGlyphOnlyAdvanceThePen) {
  FatalSetPenColour(FatalColourWord(kFatalWhite));
  FatalPrintText("{ `~");
  for (uint32_t p : pixels_) ASSERT_EQ(p, kBackground);
  EXPECT_EQ(FatalPenX(), 50 + 4 * 12);
}

TEST_F(FatalScreenTest, LineFeedAndCarriageReturnMoveThePen) {
  FatalSetPen(200, 60);
  FatalPrintText("\n");
  EXPECT_EQ(FatalPenX(), 50);
  // A line feed adds 17 to y and also returns x to the left margin at 50.
  EXPECT_EQ(FatalPenY(), 77);
  FatalSetPen(200, 60);
  FatalPrintText("\r");
  EXPECT_EQ(FatalPenX(), 50);
  EXPECT_EQ(FatalPenY(), 60);
}

TEST_F(FatalScreenTest, TextWrapsOncePastThePitchMinus62) {
  FatalSetPenColour(FatalColourWord(kFatalWhite));
  FatalSetPen(640 - 62, 100);  // not beyond: drawn in place
  FatalPrintText("X");
  ExpectGlyph('X', 578, 100, 0xFFFFFF);
  EXPECT_EQ(FatalPenX(), 590);
  FatalPrintText("Y");  // 590 is beyond 578: wraps first
  ExpectGlyph('Y', 50, 117, 0xFFFFFF);
  EXPECT_EQ(FatalPenY(), 117);
}

TEST_F(FatalScreenTest, LongOutputStopsAtTheFrameBufferEdge) {
  // 100 by 40 pixels with guard words after the frame buffer's end.
  Use(100, 44);
  FatalSetFrameBuffer(pixels_.data(), 40, 100);
  FatalSetPenColour(FatalColourWord(kFatalWhite));
  FatalSetPen(0, 0);
  // Twenty line feeds of 17 pixels would take the pen 340 rows down in a buffer of 40, so only
  // clipping keeps the guard words intact.
  for (int i = 0; i < 20; ++i) FatalPrintText("WWWWWWWWWW\n");
  EXPECT_GT(FatalPenY(), 40);
  for (size_t i = 100 * 40; i < pixels_.size(); ++i) ASSERT_EQ(pixels_[i], kBackground) << i;
  ExpectGlyph('W', 0, 0, 0xFFFFFF);  // the first glyph is whole
}

TEST_F(FatalScreenTest, PrintfFormatsAndPrints) {
  FatalPrintf("%c%d", kFatalCyan, 7);
  ExpectGlyph('7', 50, 50, 0x00FFFF);
}

TEST_F(FatalScreenTest, DarkenHalvesEveryChannelAndClearZeroes) {
  pixels_[0] = 0xFFFFFFFFu;
  pixels_[1] = 0x80402011u;
  FatalDarkenScreen();
  // The lowest bit of each channel is lost: in the second pixel 0x11 becomes 0x08.
  EXPECT_EQ(pixels_[0], 0x7F7F7F7Fu);
  EXPECT_EQ(pixels_[1], 0x40201008u);
  EXPECT_EQ(pixels_[2], 0x7F404040u);
  FatalClearScreen();
  for (uint32_t p : pixels_) ASSERT_EQ(p, 0u);
}

TEST_F(FatalScreenTest, WithoutAFrameBufferNothingIsTouched) {
  // The size stays plausible while the pointer is null, so the pointer alone has to stop drawing,
  // darkening and clearing.
  FatalSetFrameBuffer(nullptr, 480, 640);
  EXPECT_FALSE(FatalHasFrameBuffer());
  FatalSetPenColour(FatalColourWord(kFatalWhite));
  FatalPrintText("HELLO");
  FatalDarkenScreen();
  FatalClearScreen();
  for (uint32_t p : pixels_) ASSERT_EQ(p, kBackground);
}

}  // namespace
