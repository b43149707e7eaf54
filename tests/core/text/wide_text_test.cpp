/*
 * Checks printf-style formatting into UTF-16 buffers, comparison of wide texts, and conversion
 * between wide and narrow ones. Formatting cases go through a helper with a roomy buffer, while
 * the bounds test calls WideFormat directly to see its returned length and its truncation. Null
 * formats and texts are covered as ordinary input.
 */
#include "core/text/wide_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {
// Drops the returned length, so expected texts must stay under 128 units with the terminator.
std::u16string Format(const char16_t* format, auto... args) {
  char16_t buffer[128];
  WideFormat(buffer, 128, format, args...);
  return buffer;
}
}  // namespace

TEST(WideText, FormatConversions) {
  EXPECT_EQ(Format(u"%d|%i|%u|%x|%X|%o", -5, 6, 7u, 0xabu, 0xabu, 8u), u"-5|6|7|ab|AB|10");
  EXPECT_EQ(Format(u"%lld|%llu|%zu|%ld", -1234567890123LL, 1ULL << 40, size_t{9}, -3L),
            u"-1234567890123|1099511627776|9|-3");
  // %*d takes its width, 4, from the argument before the 7.
  EXPECT_EQ(Format(u"%05d|%-5d|%+d|%*d|%.3d", 42, 42, 42, 4, 7, 5), u"00042|42   |+42|   7|005");
  // The float nearest 1.005 lies slightly below it, hence 1.00 and not 1.01.
  EXPECT_EQ(Format(u"%.2f|%e|%g|%8.3f", 1.005f, 1e10, 0.5, -2.0), u"1.00|1.000000e+10|0.5|  -2.000");
  // Texts and characters: %s and %c are wide, %S, %hs and %C narrow.
  EXPECT_EQ(Format(u"%s|%ls|%S|%hs", u"w\u00e9", u"l", "n", "h"), u"w\u00e9|l|n|h");
  EXPECT_EQ(Format(u"%c%C%lc%hc", u'\u4e2d', 'n', u'x', 'y'), u"\u4e2dnxy");
  EXPECT_EQ(Format(u"[%4s][%-4s][%.2s]", u"ab", u"ab", u"abcd"), u"[  ab][ab  ][ab]");
  EXPECT_EQ(Format(u"%s|%S", static_cast<const char16_t*>(nullptr), static_cast<const char*>(nullptr)),
                   u"(null)|(null)");
  // An unknown conversion and a lone closing percent sign are copied as they stand.
  EXPECT_EQ(Format(u"100%%|%q|%"), u"100%|%q|%");
}

TEST(WideText, BoundsAndLength) {
  char16_t small[5];
  // Six letters, a dash and two digits make 9, though only four units and the terminator fit.
  EXPECT_EQ(WideFormat(small, 5, u"%s-%d", u"abcdef", 12), 9);  // full length
  EXPECT_EQ(std::u16string(small), u"abcd");
  EXPECT_EQ(WideFormat(nullptr, 0, u"%d", 12345), 5);
  int ignored = 0;
  // %n stores nothing; a store would have put 1 into the variable.
  EXPECT_EQ(WideFormat(small, 5, u"a%nb", &ignored), 2);
  EXPECT_EQ(ignored, 0);
  EXPECT_EQ(WideFormat(small, 5, nullptr), 0);
  EXPECT_EQ(small[0], 0);
  // A huge width is clamped instead of overrunning the scratch space.
  char16_t wide[1200];
  const int n = WideFormat(wide, 1200, u"%100000d", 1);
  EXPECT_GT(n, 0);
  EXPECT_EQ(wide[n - 1], u'1');
}

TEST(WideText, CompareAndConvert) {
  EXPECT_LT(WideCompare(u"abc", u"abd"), 0);
  EXPECT_LT(WideCompare(u"ab", u"abc"), 0);
  EXPECT_GT(WideCompare(u"\u4e2d", u"z"), 0);
  EXPECT_EQ(WideCompare(nullptr, u""), 0);
  EXPECT_EQ(WideCompareNoCase(u"HeLLo", u"hello"), 0);
  EXPECT_EQ(WideLength(u"abc"), 3u);
  EXPECT_EQ(WideLength(nullptr), 0u);

  char narrow[4];
  // Here the result counts the units written, 3, not the full length of 5. U+00E9 becomes one
  // byte, and U+4E2D, which has none, a question mark.
  EXPECT_EQ(WideToNarrow(narrow, 4, u"\u00e9\u4e2dxyz"), 3u);
  EXPECT_STREQ(narrow, "\xe9?x");
  char16_t wide[8];
  EXPECT_EQ(NarrowToWide(wide, 8, "\xe9z"), 2u);
  EXPECT_EQ(std::u16string(wide), u"\u00e9z");
}
