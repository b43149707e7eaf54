/*
 * Builds and keeps the one current table of movie subtitles from two inputs: a package's binary
 * table for entries and timed lines, and a language side file for their texts. A load parses
 * first, which empties the old table, then points the new lines into the stored texts, so the two
 * steps cannot change places. A refused table leaves no entries or lines, and every look-up then
 * gives null. An entry found by hash stays valid until the next load or release.
 */
#include "shell/movie_subtitles.h"

#include <cstdio>

#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "core/files/file_stream.h"
#include "core/locale/language.h"

namespace {

constexpr size_t kHeaderBytes = 8;
constexpr size_t kEntryBytes = 12;
constexpr size_t kSubtitleLineBytes = 12;

// Assembled byte by byte, so neither the table's alignment nor the machine's byte order matters.
uint32_t Word(const uint8_t* at) {
  return uint32_t{at[0]} | uint32_t{at[1]} << 8 | uint32_t{at[2]} << 16 | uint32_t{at[3]} << 24;
}

MovieSubtitleTable& Current() {
  static MovieSubtitleTable table;
  return table;
}

}  // namespace

bool ParseMovieSubtitleTable(const uint8_t* table, size_t size, MovieSubtitleTable* out, std::string* error) {
  *out = MovieSubtitleTable{};
  if (table == nullptr || size < kHeaderBytes) {
    *error = "shorter than its header";
    return false;
  }
  const uint64_t count = Word(table);
  // Dividing the room keeps a huge count from overflowing a product: 32 bytes leave 24 after the
  // header, so at most 2 entries pass.
  if (count > (size - kHeaderBytes) / kEntryBytes) {
    *error = "entry count " + std::to_string(count) + " past its end";
    return false;
  }
  const size_t lines_at = kHeaderBytes + count * kEntryBytes;
  const uint64_t line_room = (size - lines_at) / kSubtitleLineBytes;
  uint64_t lines = 0;
  std::vector<MovieSubtitleEntry> entries(count);
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* at = table + kHeaderBytes + i * kEntryBytes;
    entries[i] = MovieSubtitleEntry{Word(at), Word(at + 4), Word(at + 8)};
    lines += entries[i].line_count;
  }
  if (lines > line_room) {
    *error = "line count " + std::to_string(lines) + " past its end";
    return false;
  }
  for (size_t i = 0; i < count; ++i) {
    if (uint64_t{entries[i].first_line} + entries[i].line_count > lines) {
      *error = "entry " + std::to_string(i) + "'s lines past the line array";
      return false;
    }
  }
  out->entries = std::move(entries);
  out->lines.resize(lines);
  for (size_t k = 0; k < lines; ++k) {
    const uint8_t* at = table + lines_at + k * kSubtitleLineBytes;
    MovieSubtitleLine& line = out->lines[k];
    line.start_ms = static_cast<int32_t>(Word(at));
    line.panel = at[8];
    line.clear = at[9];
  }
  return true;
}

// The lines point into `texts`, so the array is filled completely before the first pointer is
// taken; growing it later would leave them dangling.
void AttachMovieSubtitleTexts(const uint8_t* file, size_t size, MovieSubtitleTable* table) {
  table->texts.clear();
  for (MovieSubtitleLine& line : table->lines) line.text = nullptr;
  if (file == nullptr || size < 2) return;
  table->texts.reserve(size / 2 + 1);
  for (size_t i = 0; i + 1 < size; i += 2) table->texts.push_back(static_cast<char16_t>(file[i] | file[i + 1] << 8));
  // A file whose last text lacks its 0 still ends in one.
  table->texts.push_back(0);
  size_t at = 0;
  for (MovieSubtitleLine& line : table->lines) {
    // The units A 0 B 0 plus the added 0 make size 5: lines start at 0 and 2, and a third at 4
    // stops here with a null text.
    if (at + 1 >= table->texts.size()) break;  // past the last text: none
    line.text = table->texts.data() + at;
    while (table->texts[at] != 0) ++at;
    ++at;
  }
}

void LoadMovieSubtitles(const uint8_t* subtitle_table, size_t size) {
  TraceCall("LoadMovieSubtitles");
  char name[64];
  ChooseLanguageFileName("%s.mov", name, sizeof name);
  CFileStream stream(name, "rb");
  const uint32_t bytes = stream.IsOpen() ? stream.GetSize() : 0;
  std::vector<uint8_t> file(bytes);
  const size_t read = bytes > 0 ? stream.Read(file.data(), 1, bytes) : 0;
  LoadMovieSubtitlesWith(subtitle_table, size, file.data(), read);
  LOG_INFO(logcat::kFiles, "movie subtitles %s: %zu movies, %zu lines", name, Current().entries.size(),
           Current().lines.size());
}

void LoadMovieSubtitlesWith(const uint8_t* subtitle_table, size_t size, const uint8_t* side_file, size_t side_size) {
  MovieSubtitleTable& table = Current();
  std::string error;
  // A refusal does not end the load: the side file's texts are still stored, though no line points
  // at them.
  if (!ParseMovieSubtitleTable(subtitle_table, size, &table, &error))
    LOG_WARN(logcat::kFiles, "movie subtitle table refused: %s; no subtitles", error.c_str());
  AttachMovieSubtitleTexts(side_file, side_size, &table);
}

void ReleaseMovieSubtitles() { Current() = MovieSubtitleTable{}; }

const MovieSubtitleEntry* FindMovieSubtitles(uint32_t name_hash) {
  for (const MovieSubtitleEntry& entry : Current().entries)
    if (entry.name_hash == name_hash) return &entry;
  return nullptr;
}

const MovieSubtitleTable& CurrentMovieSubtitles() { return Current(); }

std::u16string MovieSubtitleTexts() {
  const std::vector<char16_t>& texts = Current().texts;
  // Without the 0 added at the end of the file.
  return texts.empty() ? std::u16string() : std::u16string(texts.begin(), texts.end() - 1);
}
