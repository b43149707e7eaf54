/*
 * Tests the strings that keep their characters inside the object, CFixedString<N> in bytes and
 * CFixedWString<N> in 16-bit units. N includes the terminator, so at most N - 1 characters stay
 * and longer input is cut without an error. Most cases probe that limit, null input, and calls
 * whose source or destination is the string itself. The searching copies return whether the
 * separator was found, not whether the result fitted.
 */
#include "core/text/fixed_string.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <type_traits>

#include "core/text/fixed_wstring.h"

TEST(FixedString, LayoutIsPlainData) {
  static_assert(std::is_trivially_copyable_v<CFixedString<64>>);
  // 64 characters plus two further bytes make 66; with two-byte units it is 128 plus two, 130.
  static_assert(sizeof(CFixedString<64>) == 66);
  static_assert(sizeof(CFixedWString<64>) == 130);
  CFixedString<16> s("hello");
  EXPECT_EQ(s.Capacity(), 16);
  CFixedString<16> copy;
  // A raw byte copy carries the text over because the characters lie in the object itself.
  std::memcpy(static_cast<void*>(&copy), &s, sizeof s);
  EXPECT_STREQ(copy.Text(), "hello");
}

TEST(FixedString, FormatCutsAtCapacity) {
  CFixedString<64> s;
  const std::string seventy(70, 'x');
  s.Format("%s", seventy.c_str());
  EXPECT_EQ(s.Length(), 63u);
  EXPECT_EQ(std::string(s.Text()), seventy.substr(0, 63));
  s.Format("%d-%s", 7, "ab");
  EXPECT_STREQ(s.Text(), "7-ab");
  // The string is emptied before formatting, so its own text reads as empty.
  s.Format("[%s]", s.Text());
  EXPECT_STREQ(s.Text(), "[]");
}

TEST(FixedString, AssignRules) {
  CFixedString<8> s("abc");
  s.Assign(nullptr);
  EXPECT_STREQ(s.Text(), "");
  s.Assign("abcdefghijk");
  EXPECT_STREQ(s.Text(), "abcdefg");
  s.Assign(s.Text());
  EXPECT_STREQ(s.Text(), "abcdefg");
  // Source and destination overlap here: the text moves down two places within its own buffer.
  s.Assign(s.Text() + 2);
  EXPECT_STREQ(s.Text(), "cdefg");
}

TEST(FixedString, AssignNCutsInsteadOfOverrunning) {
  // The guard bytes follow the string, so a write past its end would change one of the 0x5A
  // values.
  struct Guarded {
    CFixedString<8> s;
    char after[8];
  } g;
  std::memset(g.after, 0x5A, sizeof g.after);
  g.s.AssignN("0123456789abcdef", 100);
  EXPECT_STREQ(g.s.Text(), "0123456");
  // A count equal to the capacity is the edge case: the terminator needs the eighth place, so
  // seven characters stay.
  g.s.AssignN("0123456789abcdef", 8);
  EXPECT_STREQ(g.s.Text(), "0123456");
  for (char c : g.after) EXPECT_EQ(c, 0x5A);

  g.s.AssignN("abcdef", 3);
  EXPECT_STREQ(g.s.Text(), "abc");
  // The count is only an upper limit; the copy stops at the source's terminator.
  g.s.AssignN("ab", 5);
  EXPECT_STREQ(g.s.Text(), "ab");
  g.s.Assign("abcdef");
  g.s.AssignN(g.s.Text(), 2);
  EXPECT_STREQ(g.s.Text(), "ab");
  g.s.AssignN(nullptr, 3);
  EXPECT_STREQ(g.s.Text(), "");
}

TEST(FixedString, AppendAndAppendChar) {
  CFixedString<8> s("abcde");
  // Five characters are in place and two more fit, so the 'c' is dropped.
  s.Append("abc");
  EXPECT_STREQ(s.Text(), "abcdeab");
  s.Append("z");
  EXPECT_STREQ(s.Text(), "abcdeab");
  // Null leaves the text alone here, while Assign empties the string on null.
  s.Append(nullptr);
  EXPECT_STREQ(s.Text(), "abcdeab");

  CFixedString<8> c("abcdef");  // length N - 2
  c.AppendChar('g');
  EXPECT_STREQ(c.Text(), "abcdefg");
  c.AppendChar('h');  // length N - 1: nothing
  EXPECT_STREQ(c.Text(), "abcdefg");

  CFixedString<8> self("abc");
  // The first character appended lands on the terminator of the text being read, so a copy that
  // looked for that terminator while writing would run on. The text must double just once.
  self.Append(self.Text());
  EXPECT_STREQ(self.Text(), "abcabc");
}

TEST(FixedString, WideConversions) {
  CFixedString<6> s;
  // U+00E9 fits in one byte and is kept as 0xE9; a unit with no one-byte form, such as U+4E2D
  // below, turns into '?'.
  s.AssignWide(u"h\u00e9llo world");
  EXPECT_STREQ(s.Text(), "h\xe9llo");
  s.AssignWide(u"a\u4e2db");
  EXPECT_STREQ(s.Text(), "a?b");
  s.AssignWide(nullptr);
  EXPECT_STREQ(s.Text(), "");
  // The counted form never goes past the capacity, whatever the count.
  s.AssignWide(u"abcdefghij", 3);
  EXPECT_STREQ(s.Text(), "abc");
  s.AssignWide(u"abcdefghij", 1000);
  EXPECT_STREQ(s.Text(), "abcde");

  CFixedWString<4> w;
  w.AssignNarrow("xyz12");
  EXPECT_EQ(std::u16string(w.Text()), u"xyz");
  w.AssignNarrow(nullptr);
  EXPECT_TRUE(w.IsEmpty());
}

TEST(FixedString, Comparisons) {
  CFixedString<16> s("abc");
  EXPECT_TRUE(s.Equals("abc"));
  EXPECT_FALSE(s.Equals("ABC"));
  EXPECT_TRUE(s.EqualsNoCase("ABC"));
  EXPECT_TRUE(s.IsLess("abd"));
  EXPECT_TRUE(s.IsLess("abcd"));  // a prefix orders first
  EXPECT_TRUE(s.IsGreater("ab"));
  EXPECT_TRUE(s.IsLessOrEqual("abc"));
  EXPECT_TRUE(s.IsGreaterOrEqual("abc"));
  // Read as a signed char, 0xE9 would be -23 and order before 'z', which is 122.
  CFixedString<16> high("\xe9");
  EXPECT_TRUE(high.IsGreater("z"));  // bytes compare unsigned

  EXPECT_TRUE(s.StartsWith(""));
  EXPECT_TRUE(s.StartsWithNoCase("AB"));
  EXPECT_FALSE(s.StartsWith("abcd"));
  // The suffix is longer than the text, so the answer must be false without looking before the
  // start.
  EXPECT_FALSE(s.EndsWith("abcd"));
  EXPECT_TRUE(s.EndsWith("bc"));
  EXPECT_TRUE(s.EndsWithNoCase("BC"));
  EXPECT_TRUE(s.Contains("b"));
  EXPECT_FALSE(s.Contains("B"));
  EXPECT_TRUE(s.ContainsNoCase("BC"));
  EXPECT_FALSE(s.Contains("cb"));
}

TEST(FixedString, WildcardMatchTable) {
  struct Case {
    const char* text;
    const char* pattern;
    bool exact;
    bool noCase;
  };
  // The pattern has to cover the whole text, so "abc" fails against "ab" and "?". '?' takes
  // exactly one character, and a final '*' also accepts an empty rest, as "a" against "a*" shows.
  const Case cases[] = {
      {"", "*", true, true},
      {"", "", true, true},
      {"abc", "a?c", true, true},
      {"abc", "a*", true, true},
      {"ab", "a*c", false, false},
      {"ABC", "a*", false, true},
      {"abc", "*c", true, true},
      {"abc", "*b*", true, true},
      {"abc", "abc", true, true},
      {"abc", "ab", false, false},
      {"ab", "abc", false, false},
      {"abc", "?", false, false},
      {"apanpapansnale9", "*panp*", true, true},
      {"apanpapansnale9", "*a23sdf*", false, false},
      {"a", "a*", true, true},
      // A '*' that is not last needs text left, so a doubled trailing star
      // does not match an empty rest.
      {"a", "a**", false, false},
      {"ab", "a**", true, true},
  };
  for (const Case& c : cases) {
    CFixedString<32> s(c.text);
    EXPECT_EQ(s.Matches(c.pattern), c.exact) << c.text << " ~ " << c.pattern;
    EXPECT_EQ(s.MatchesNoCase(c.pattern), c.noCase) << c.text << " ~ " << c.pattern;
  }
}

TEST(FixedString, CaseReverseCount) {
  // The byte 0xE9 passes through both conversions unchanged, since only ASCII letters have their
  // case changed.
  CFixedString<16> s("aZ\xe9-q");
  s.ToUpper();
  EXPECT_STREQ(s.Text(), "AZ\xe9-Q");
  s.ToLower();
  EXPECT_STREQ(s.Text(), "az\xe9-q");
  s.Assign("12345");
  s.Reverse();
  EXPECT_STREQ(s.Text(), "54321");
  s.Assign("a.b.c.");
  EXPECT_EQ(s.Count('.'), 3);
  EXPECT_EQ(s.Count('x'), 0);
}

TEST(FixedString, CutAtLastAndTrim) {
  CFixedString<16> s("a/b/c");
  // The cut removes the last separator and what follows it. The flag decides the case without a
  // separator: false keeps the text and returns false, true empties it and returns true.
  EXPECT_TRUE(s.CutAtLast('/', false));
  EXPECT_STREQ(s.Text(), "a/b");
  s.Assign("abc");
  EXPECT_FALSE(s.CutAtLast('/', false));
  EXPECT_STREQ(s.Text(), "abc");
  EXPECT_TRUE(s.CutAtLast('/', true));
  EXPECT_STREQ(s.Text(), "");
  s.Assign("/abc");
  EXPECT_TRUE(s.CutAtLast('/', false));
  EXPECT_STREQ(s.Text(), "");

  s.Assign("..a.b..");
  s.Trim('.');
  EXPECT_STREQ(s.Text(), "a.b");
  // With nothing but trimmed characters, the two ends meet and the result is empty.
  s.Assign("....");
  s.Trim('.');
  EXPECT_STREQ(s.Text(), "");
  s.Assign("");
  s.Trim('.');
  EXPECT_STREQ(s.Text(), "");
}

TEST(FixedString, CopyUntilAndCopyAfterFirst) {
  CFixedString<32> s("key=value");
  CFixedString<4> small;
  EXPECT_TRUE(s.CopyUntil('=', small));
  EXPECT_STREQ(small.Text(), "key");
  CFixedString<3> tiny;
  EXPECT_TRUE(s.CopyUntil('=', tiny));  // cut by the destination's capacity
  EXPECT_STREQ(tiny.Text(), "ke");
  CFixedString<32> whole;
  // Without the separator the whole text is still copied, and only the return value tells the
  // difference.
  EXPECT_FALSE(s.CopyUntil('#', whole));
  EXPECT_STREQ(whole.Text(), "key=value");

  // Unlike CopyUntil, a failed CopyAfterFirst leaves the destination as it was.
  CFixedString<32> rest("untouched");
  EXPECT_FALSE(s.CopyAfterFirst('#', rest));
  EXPECT_STREQ(rest.Text(), "untouched");
  EXPECT_TRUE(s.CopyAfterFirst('=', rest));
  EXPECT_STREQ(rest.Text(), "value");
  EXPECT_TRUE(s.CopyAfterFirst('=', tiny));
  EXPECT_STREQ(tiny.Text(), "va");

  // Only the first separator counts, so the second '/' survives. The destination is also the
  // source, and the remainder moves down over it.
  CFixedString<32> path("dir/sub/file");
  EXPECT_TRUE(path.CopyAfterFirst('/', path));
  EXPECT_STREQ(path.Text(), "sub/file");
  // Onto itself: the destination is emptied before the copy reads it.
  EXPECT_FALSE(path.CopyUntil('/', path));
  EXPECT_STREQ(path.Text(), "");
}

TEST(FixedString, ExtendUntil) {
  CFixedString<32> typed("data/le");
  CFixedString<32> out;
  // The search for '/' starts behind the typed part: the one at index 4 lies within "data/le" and
  // is passed over, and the one at index 11 ends the copy.
  EXPECT_TRUE(typed.ExtendUntil("data/levels/x.lvl", out, '/'));
  EXPECT_STREQ(out.Text(), "data/levels");
  // No '/' follows the typed part, so the whole candidate is copied and the result is false.
  EXPECT_FALSE(typed.ExtendUntil("data/lest", out, '/'));
  EXPECT_STREQ(out.Text(), "data/lest");
  // The destination may be the string itself.
  EXPECT_TRUE(typed.ExtendUntil("data/levels/x.lvl", typed, '/'));
  EXPECT_STREQ(typed.Text(), "data/levels");
  // The copy is cut by the destination's capacity.
  CFixedString<6> small;
  EXPECT_TRUE(typed.ExtendUntil("data/levels/x", small, '/'));
  EXPECT_STREQ(small.Text(), "data/");
}

TEST(FixedWString, FormatAndTruncation) {
  CFixedWString<64> w;
  w.Format(u"Testing..%d...%f...", 3, 0.25);
  EXPECT_EQ(std::u16string(w.Text()), u"Testing..3...0.250000...");
  // In the wide format %s takes 16-bit text and %S narrow text. %5.2f pads 3.14 to five places on
  // the left, %-4d pads 7 to four on the right.
  w.Format(u"%s|%S|%c|%5.2f|%-4d|%x", u"wide", "narrow", u'W', 3.14159, 7, 255u);
  EXPECT_EQ(std::u16string(w.Text()), u"wide|narrow|W| 3.14|7   |ff");
  // A null text argument prints as "(null)", and the doubled percent sign before it as a single
  // one.
  w.Format(u"%%%s", static_cast<const char16_t*>(nullptr));
  EXPECT_EQ(std::u16string(w.Text()), u"%(null)");

  CFixedWString<8> small;
  small.Format(u"%s", u"0123456789");
  EXPECT_EQ(std::u16string(small.Text()), u"0123456");
  small.Assign(u"abcdefghijk");
  EXPECT_EQ(std::u16string(small.Text()), u"abcdefg");
  small.Assign(u"abcde");
  small.Append(u"abc");
  EXPECT_EQ(std::u16string(small.Text()), u"abcdeab");
  small.AppendChar(u'x');
  EXPECT_EQ(std::u16string(small.Text()), u"abcdeab");
}

TEST(FixedWString, CompareAndMatch) {
  CFixedWString<32> w(u"Hello\u00e9");
  EXPECT_TRUE(w.EqualsNoCase(u"hELLO\u00e9"));
  EXPECT_FALSE(w.EqualsNoCase(u"hello\u00c9"));  // only ASCII letters fold
  EXPECT_TRUE(w.StartsWithNoCase(u"he"));
  EXPECT_TRUE(w.EndsWith(u"o\u00e9"));
  EXPECT_TRUE(w.ContainsNoCase(u"LLO"));
  // '*' has to leave one unit for the '?': it takes "ello" and the last unit goes to '?'.
  EXPECT_TRUE(w.MatchesNoCase(u"h*?"));
  EXPECT_FALSE(w.Matches(u"h*"));
  EXPECT_TRUE(w.IsLess(u"\u4e2d"));  // code units compare unsigned
  w.Reverse();
  EXPECT_EQ(std::u16string(w.Text()), u"\u00e9olleH");
}
