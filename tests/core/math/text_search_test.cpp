/*
 * Checks text search and suffix tests that ignore the case of ASCII letters, for narrow and 16-bit
 * text. Results are compared as pointers into the searched text, so a match must also be at the
 * right offset. Null and empty arguments have fixed answers, which differ between searching and
 * suffix testing.
 */
#include "core/math/text_search.h"

#include <gtest/gtest.h>

namespace {

TEST(TextSearch, FindsNarrowTextRegardlessOfCase) {
  const char* hay = "SOLDIER_ALPHA.PAK";
  EXPECT_EQ(StrStrNoCase(hay, "alpha"), hay + 8);
  EXPECT_EQ(StrStrNoCase(hay, "soldier"), hay);
  EXPECT_EQ(StrStrNoCase(hay, ".pak"), hay + 13);
  EXPECT_EQ(StrStrNoCase(hay, "bravo"), nullptr);
  EXPECT_EQ(StrStrNoCase(hay, "pakx"), nullptr);  // runs past the end
  const char* partial = "aaab";
  EXPECT_EQ(StrStrNoCase(partial, "AAB"), partial + 1);  // a false start is retried at the next position
  // Only a to z fold: '[' and '{' do not match each other.
  EXPECT_EQ(StrStrNoCase("x[y", "{"), nullptr);
}

// The searched text is judged first: null or empty gives null, even for an empty pattern. After
// that a null or empty pattern matches at the start.
TEST(TextSearch, NullAndEmptyArguments) {
  const char* hay = "Text";
  EXPECT_EQ(StrStrNoCase(hay, ""), hay);
  EXPECT_EQ(StrStrNoCase(hay, nullptr), hay);
  EXPECT_EQ(StrStrNoCase(nullptr, nullptr), nullptr);
  EXPECT_EQ(StrStrNoCase("", "x"), nullptr);
  EXPECT_EQ(StrStrNoCase("", ""), nullptr);
  EXPECT_EQ(StrStrNoCase(nullptr, "x"), nullptr);
}

TEST(TextSearch, WideText) {
  // The accented letter sits at index 7, the space at 8 and the B at 9.
  const char16_t* hay = u"Mission\u00C9 Briefing";
  EXPECT_EQ(WideStrStrNoCase(hay, u"BRIEF"), hay + 9);
  EXPECT_EQ(WideStrStrNoCase(hay, u"\u00C9 b"), hay + 7);
  EXPECT_EQ(WideStrStrNoCase(hay, u"\u00E9"), nullptr);  // only a to z fold
  EXPECT_EQ(WideStrStrNoCase(hay, u""), hay);
  EXPECT_EQ(WideStrStrNoCase(u"", u"a"), nullptr);
  EXPECT_EQ(WideStrStrNoCase(hay, nullptr), hay);
}

TEST(TextSearch, SuffixTest) {
  struct Case {
    const char* text;
    const char* suffix;
    bool ends;
  };
  // An empty suffix fits even an empty text, whereas the search returns null for that pair. A
  // suffix longer than the text must fail before any comparison reaches in front of the text's
  // start.
  const Case cases[] = {
      {"LEVEL01.PAK", ".pak", true}, {"level01.pak", ".PAK", true},
      {"level01.pak", "", true},     {"", "", true},
      {"pak", ".pak", false},        {"level01.pak", ".tex", false},
      {"a.pak", "xa.pak", false},    {nullptr, "x", false},
      {"x", nullptr, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(StrEndsWithNoCase(c.text, c.suffix), c.ends) << (c.text ? c.text : "null");
}

}  // namespace
