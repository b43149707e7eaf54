/*
 * Builds binary subtitle tables byte by byte, with counts that may disagree with their size, and
 * checks how they are parsed, given texts and looked up. Parsing fills the lines, and attaching
 * then hands each line the next text of the side file. Loading puts the result in one shared
 * current table, searched by name hash, so a test that loads one releases it at the end.
 */
#include "shell/movie_subtitles.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

void MovieSubtitlesPutWord(std::vector<uint8_t>& out, uint32_t word) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(word >> (8 * i)));
}

// A table of the entries given (hash, first line, count) and `lines` lines.
std::vector<uint8_t> Table(uint32_t count, const std::vector<std::array<uint32_t, 3>>& entries, uint32_t lines) {
  std::vector<uint8_t> table;
  MovieSubtitlesPutWord(table, count);
  MovieSubtitlesPutWord(table, 0xDEADBEEF);  // filled at load: the stored value is ignored
  for (const auto& e : entries)
    for (uint32_t word : e) MovieSubtitlesPutWord(table, word);
  for (uint32_t k = 0; k < lines; ++k) {
    MovieSubtitlesPutWord(table, 100 * k);
    MovieSubtitlesPutWord(table, 0xDEADBEEF);
    table.insert(table.end(), {static_cast<uint8_t>(k & 1), 0, 0, 0});
  }
  return table;
}

TEST(MovieSubtitleTable, CountsAndLineRunsAreCheckedAgainstTheSize) {
  // Sums must not wrap in 32 bits: 0xFFFFFFFF + 2 lines would come to 1, just the one line
  // present. In the last case the counts do add up to the two lines, but a run starting at 3 lies
  // outside them.
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    bool ok;
    size_t lines;
  } cases[] = {
      {"two entries", Table(2, {{1, 0, 2}, {2, 2, 1}}, 3), true, 3},
      {"no entries", Table(0, {}, 0), true, 0},
      {"short header", {1, 0, 0}, false, 0},
      {"count past the end", Table(1000000, {{1, 0, 1}}, 1), false, 0},
      {"count near the word's top", Table(0xFFFFFFFFu, {{1, 0, 1}}, 1), false, 0},
      {"lines past the end", Table(1, {{1, 0, 5}}, 2), false, 0},
      {"line count that wraps", Table(2, {{1, 0, 0xFFFFFFFFu}, {2, 0, 2}}, 1), false, 0},
      {"first line past the array", Table(2, {{1, 3, 1}, {2, 0, 1}}, 2), false, 0},
  };
  for (const auto& c : cases) {
    MovieSubtitleTable table;
    std::string error;
    EXPECT_EQ(ParseMovieSubtitleTable(c.bytes.data(), c.bytes.size(), &table, &error), c.ok) << c.what;
    // A refused table must leave no lines behind as well as an error text.
    EXPECT_EQ(table.lines.size(), c.lines) << c.what;
    EXPECT_EQ(error.empty(), c.ok) << c.what << ": " << error;
  }
}

TEST(MovieSubtitleTable, LinesTakeTheSideFileTextsInOrderAndNoneAfterTheLast) {
  const std::vector<uint8_t> bytes = Table(1, {{7, 0, 4}}, 4);
  MovieSubtitleTable table;
  std::string error;
  ASSERT_TRUE(ParseMovieSubtitleTable(bytes.data(), bytes.size(), &table, &error)) << error;
  EXPECT_EQ(table.lines[1].start_ms, 100);
  EXPECT_EQ(table.lines[1].panel, 1);
  // "ab", "c", then "de" without its final 0 and an odd byte.
  const std::vector<uint8_t> side = {'a', 0, 'b', 0, 0, 0, 'c', 0, 0, 0, 'd', 0, 'e', 0, 'x'};
  AttachMovieSubtitleTexts(side.data(), side.size(), &table);
  ASSERT_NE(table.lines[0].text, nullptr);
  EXPECT_EQ(std::u16string(table.lines[0].text), u"ab");
  EXPECT_EQ(std::u16string(table.lines[1].text), u"c");
  EXPECT_EQ(std::u16string(table.lines[2].text), u"de");  // ended by the added 0
  // Four lines but three texts, so the last line gets none.
  EXPECT_EQ(table.lines[3].text, nullptr);
  // Attaching nothing must also clear the pointers set above, not leave them on the old texts.
  AttachMovieSubtitleTexts(nullptr, 0, &table);
  for (const MovieSubtitleLine& line : table.lines) EXPECT_EQ(line.text, nullptr);
}

TEST(MovieSubtitleTable, TheCurrentTableFindsEntriesByNameHash) {
  const std::vector<uint8_t> bytes = Table(2, {{11, 0, 1}, {22, 1, 1}}, 2);
  LoadMovieSubtitlesWith(bytes.data(), bytes.size(), nullptr, 0);
  ASSERT_NE(FindMovieSubtitles(22), nullptr);
  EXPECT_EQ(FindMovieSubtitles(22)->first_line, 1u);
  EXPECT_EQ(FindMovieSubtitles(33), nullptr);
  // Claims five entries, 60 bytes, where only 24 follow the header, so the load fails. Hash 11 was
  // in the table before, so not finding it shows that a failed load drops the old table too.
  const std::vector<uint8_t> bad = Table(5, {{11, 0, 1}}, 1);
  LoadMovieSubtitlesWith(bad.data(), bad.size(), nullptr, 0);
  EXPECT_EQ(FindMovieSubtitles(11), nullptr);
  ReleaseMovieSubtitles();
  EXPECT_TRUE(CurrentMovieSubtitles().entries.empty());
}

}  // namespace
