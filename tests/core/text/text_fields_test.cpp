// Fields cut as strtok cuts them: runs of separators are one, the
// separators may change between calls, and the end of the text ends it.
#include "core/text/text_fields.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(TextFields, RunsOfSeparatorsCountAsOneAndTheLastFieldEndsTheText) {
  char text[] = ",,a,,b c,";
  char* cursor = text;
  std::vector<std::string> fields;
  while (const char* field = NextTextField(&cursor, ",")) fields.emplace_back(field);
  EXPECT_EQ(fields, (std::vector<std::string>{"a", "b c"}));
  EXPECT_EQ(cursor, nullptr);
  EXPECT_EQ(NextTextField(&cursor, ","), nullptr);
}

TEST(TextFields, TheSeparatorsMayChangeFromFieldToField) {
  char text[] = "A:1.0;B:0.5,rest";
  char* cursor = text;
  EXPECT_STREQ(NextTextField(&cursor, ":,"), "A");
  EXPECT_STREQ(NextTextField(&cursor, ";"), "1.0");
  EXPECT_STREQ(NextTextField(&cursor, ":"), "B");
  EXPECT_STREQ(NextTextField(&cursor, ";"), "0.5,rest");
  EXPECT_EQ(NextTextField(&cursor, ";"), nullptr);
}

TEST(TextFields, ATextOfSeparatorsOrNothingHasNoField) {
  char separators[] = ",,,";
  char empty[] = "";
  for (char* text : {separators, empty}) {
    char* cursor = text;
    EXPECT_EQ(NextTextField(&cursor, ","), nullptr);
    EXPECT_EQ(cursor, nullptr);
  }
}

}  // namespace
