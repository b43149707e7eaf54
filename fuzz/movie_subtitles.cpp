// Feeds arbitrary bytes to the movie subtitle reader: the first half as a
// package's subtitle table, the rest as the language's side file. Every
// line the table keeps lies inside it, every entry's run of lines inside the
// line array, and every text ends inside the side file's texts.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "shell/movie_subtitles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const size_t split = size / 2;
  LoadMovieSubtitlesWith(data, split, data + split, size - split);
  const MovieSubtitleTable& table = CurrentMovieSubtitles();
  for (const MovieSubtitleEntry& entry : table.entries)
    if (uint64_t{entry.first_line} + entry.line_count > table.lines.size()) std::abort();
  for (const MovieSubtitleLine& line : table.lines) {
    if (line.text == nullptr) continue;
    if (line.text < table.texts.data() || line.text >= table.texts.data() + table.texts.size()) std::abort();
    if (std::u16string(line.text).size() >= table.texts.size()) std::abort();
  }
  ReleaseMovieSubtitles();
  return 0;
}
