/*
 * Checks that TextLines splits a text at its newlines and counts what it hands out, by running a
 * table of texts through one helper that drains the reader.
 */
#include "core/text/text_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Number() is read after the final, failing Next(), so that call must not count as a line.
std::vector<std::string> AllLines(std::string_view text, uint32_t* last_number) {
  TextLines lines(text);
  std::vector<std::string> out;
  std::string_view line;
  while (lines.Next(&line)) out.emplace_back(line);
  *last_number = lines.Number();
  return out;
}

TEST(TextLinesTest, SplitsOnNewlinesAndNumbersFromOne) {
  struct Case {
    std::string_view text;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},
      {"one", {"one"}},
      {"one\n", {"one"}},
      {"one\ntwo", {"one", "two"}},
      {"\n\nthree\n", {"", "", "three"}},
      {"a\r\nb\r\n", {"a\r", "b\r"}},  // a carriage return stays for the caller to trim
  };
  // A closing newline opens no further line: "one\n" gives one line, "\n\nthree\n" three.
  for (const Case& c : cases) {
    uint32_t number = 99;
    EXPECT_EQ(AllLines(c.text, &number), c.lines) << c.text;
    EXPECT_EQ(number, c.lines.size()) << c.text;
  }
}

}  // namespace
