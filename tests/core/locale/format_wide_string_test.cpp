/*
 * Checks FormatWideString, which replaces %1 to %9 by the matching argument and reports whether
 * the whole text fitted. A table covers the substitution rules and truncation; a second test
 * covers unusable parameters.
 */
#include "core/locale/format_wide_string.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct FormatCase {
  const char16_t* format;
  int32_t length;
  int32_t argumentCount;
  std::u16string expected;
  bool fits;
};

TEST(FormatWideString, PositionalArguments) {
  const char16_t* arguments[] = {u"3", u"5", u"seven", nullptr, u"x", u"x", u"x", u"x", u"x", u"ten"};
  // The length counts the terminator: with 4, "abc" fits exactly, while "abcd" is cut to "abc" and
  // returns false. A missing or null argument gives empty text and is no failure, but a lone % at
  // the end is one.
  const FormatCase cases[] = {
      {u"%2 of %1", 32, 2, u"5 of 3", true},
      {u"100%%", 32, 2, u"100%", true},
      {u"a%", 32, 2, u"a", false},
      {u"[%7]", 32, 3, u"[]", true},        // beyond the count
      {u"[%4]", 32, 9, u"[]", true},        // a null argument
      {u"%0%q", 32, 2, u"0q", true},        // other characters stand alone
      {u"%3%3", 32, 3, u"sevenseven", true},
      {u"abcd", 4, 0, u"abc", false},
      {u"abc", 4, 0, u"abc", true},
      {u"%3", 4, 3, u"sev", false},
      {u"", 4, 0, u"", true},
      {u"%9", 32, 12, u"x", true},          // the count is capped at 9
  };
  int row = 0;
  for (const FormatCase& c : cases) {
    ++row;
    // One element more than the largest length, 32, so that out[c.length] can always be checked
    // for its filler.
    char16_t out[33];
    std::fill(std::begin(out), std::end(out), u'#');
    EXPECT_EQ(FormatWideString(out, c.length, c.format, arguments, c.argumentCount), c.fits) << row;
    EXPECT_EQ(std::u16string(out), c.expected) << row;
    EXPECT_EQ(out[c.length], u'#') << row;  // nothing written beyond the length
  }
}

TEST(FormatWideString, BadArgumentsWriteNothingOrAnEmptyText) {
  const char16_t* arguments[] = {u"a"};
  char16_t out[4] = {u'#', u'#', u'#', u'#'};
  // Without a buffer or any room nothing is written; a null format or argument list still leaves
  // an empty, terminated text.
  EXPECT_FALSE(FormatWideString(nullptr, 4, u"x", arguments, 1));
  EXPECT_FALSE(FormatWideString(out, 0, u"x", arguments, 1));
  EXPECT_EQ(out[0], u'#');
  EXPECT_FALSE(FormatWideString(out, 4, nullptr, arguments, 1));
  EXPECT_EQ(out[0], 0);
  out[0] = u'#';
  EXPECT_FALSE(FormatWideString(out, 4, u"x", nullptr, 1));
  EXPECT_EQ(out[0], 0);
  // Length 1 holds just the terminator, so empty text fits even with a negative count, but "a"
  // does not.
  EXPECT_TRUE(FormatWideString(out, 1, u"", arguments, -3));
  EXPECT_FALSE(FormatWideString(out, 1, u"a", arguments, 1));
  EXPECT_EQ(out[0], 0);
}

}  // namespace
