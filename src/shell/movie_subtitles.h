#pragma once
// Movie subtitles: a package's subtitle table names, per movie (by the hash
// of its bare file name), a run of timed lines; the texts come from the
// language's side file "%s.mov", one 0-terminated 16-bit text per line in
// line order.
//
// The table (little-endian words): the entry count N; a word the loader
// fills; N entries of three words (name hash, first line, line count); then
// the lines, 12 bytes each (start time in ms, a word the loader fills, the
// panel byte, the clear byte, two reserved bytes). The lines are the sum of
// the entries' counts.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct MovieSubtitleLine {
  int32_t start_ms = 0;
  // Not 0: the first subtitle panel; 0: the second.
  uint8_t panel = 0;
  // Not 0: both panels are emptied before this line.
  uint8_t clear = 0;
  // Null when the side file holds no text for the line.
  const char16_t* text = nullptr;
};

struct MovieSubtitleEntry {
  uint32_t name_hash = 0;
  uint32_t first_line = 0;
  uint32_t line_count = 0;
};

struct MovieSubtitleTable {
  std::vector<MovieSubtitleEntry> entries;
  std::vector<MovieSubtitleLine> lines;
  // The side file's texts, with a 0 character added at its end.
  std::vector<char16_t> texts;
};

// Reads a table of `size` bytes; false with `error` set when its counts or
// line runs do not fit it (the table then holds nothing).
bool ParseMovieSubtitleTable(const uint8_t* table, size_t size, MovieSubtitleTable* out, std::string* error);
// Gives the lines, in order, the successive texts of a side file of `size`
// bytes; lines past the file's last text keep no text.
void AttachMovieSubtitleTexts(const uint8_t* file, size_t size, MovieSubtitleTable* table);

// Loads the current table from a package's section of `size` bytes (none:
// null) with the language's side file ("English.mov" when the package lacks
// the language's).
void LoadMovieSubtitles(const uint8_t* subtitle_table, size_t size);
// The same with the side file's bytes given.
void LoadMovieSubtitlesWith(const uint8_t* subtitle_table, size_t size, const uint8_t* side_file, size_t side_size);
// Forgets the current table and its texts.
void ReleaseMovieSubtitles();
// The current table's entry of a movie name hash, or null.
const MovieSubtitleEntry* FindMovieSubtitles(uint32_t name_hash);
const MovieSubtitleTable& CurrentMovieSubtitles();
// The side-file texts loaded last, back to back with their 0 characters.
std::u16string MovieSubtitleTexts();
