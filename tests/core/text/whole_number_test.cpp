/*
 * Pins down which texts ParseWholeInt, ParseWholeIntIn and ParseWholeFloat accept: the whole text
 * must be a single number that fits, without blanks or trailing characters. The returned flag
 * tells whether the read succeeded, and after a refusal the output keeps its earlier value.
 * Integer and float cases come from tables, while the range test shares one output between its
 * calls to see what the refused ones leave behind.
 */
#include "core/text/whole_number.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(WholeNumberTest, IntegersTakeOnlyAWholeTokenThatFits) {
  struct Case {
    const char* text;
    int base;
    bool ok;
    int64_t value;
  };
  // Base 0 picks the base from the prefix: "0x1A" is 26 and "12" stays decimal. The sign goes
  // before the prefix, so "-0x10" is -16 but "0x-5" is refused.
  const Case cases[] = {
      {"0", 10, true, 0},
      {"42", 10, true, 42},
      {"-7", 10, true, -7},
      {"9223372036854775807", 10, true, INT64_MAX},
      {"9223372036854775808", 10, false, 0},  // one past the top
      {"", 10, false, 0},
      {"-", 10, false, 0},
      {" 5", 10, false, 0},
      {"5 ", 10, false, 0},
      {"5x", 10, false, 0},
      {"1.5", 10, false, 0},
      {"ff", 16, true, 255},
      {"FFFFFFFF", 16, true, 0xFFFFFFFFll},
      {"0x1A", 0, true, 26},
      {"-0x10", 0, true, -16},
      {"0x", 0, false, 0},
      {"0x-5", 0, false, 0},
      {"12", 0, true, 12},
      {"0x1A", 10, false, 0},
      {"7", 1, false, 0},
  };
  for (const Case& c : cases) {
    // No case expects 99, so a refused read that stored even a 0 would show.
    int64_t out = 99;
    EXPECT_EQ(ParseWholeInt(c.text, out, c.base), c.ok) << '"' << c.text << "\" base " << c.base;
    EXPECT_EQ(out, c.ok ? c.value : 99) << '"' << c.text << "\": a failed read leaves the output alone";
  }
}

TEST(WholeNumberTest, ARangeBoundsTheValueAtBothEnds) {
  int64_t out = -1;
  EXPECT_TRUE(ParseWholeIntIn("0", 0, 4, out));
  EXPECT_EQ(out, 0);
  EXPECT_TRUE(ParseWholeIntIn("4", 0, 4, out));
  EXPECT_EQ(out, 4);
  EXPECT_FALSE(ParseWholeIntIn("5", 0, 4, out));
  EXPECT_FALSE(ParseWholeIntIn("-1", 0, 4, out));
  // Neither 5 nor -1 replaced the 4 from the last accepted read.
  EXPECT_EQ(out, 4);
}

TEST(WholeNumberTest, FloatsAreFiniteAndWhole) {
  struct Case {
    const char* text;
    bool ok;
    float value;
  };
  // 1e40 would fit a double but exceeds the largest float, about 3.4e38.
  const Case cases[] = {
      {"1", true, 1.0f},     {"-0.5", true, -0.5f}, {"2e3", true, 2000.0f}, {"0.1", true, 0.1f},
      {"", false, 0.0f},     {"inf", false, 0.0f},  {"nan", false, 0.0f},   {"1e40", false, 0.0f},
      {"1.5m", false, 0.0f}, {" 1", false, 0.0f},   {"0x10", false, 0.0f},
  };
  for (const Case& c : cases) {
    float out = 99.0f;
    EXPECT_EQ(ParseWholeFloat(c.text, out), c.ok) << '"' << c.text << '"';
    EXPECT_EQ(out, c.ok ? c.value : 99.0f) << '"' << c.text << '"';
  }
}

}  // namespace
