#include "shell/bonus_movie_list.h"

#include <cstring>

#include "core/debug/log.h"
#include "core/files/file_stream.h"
#include "core/text/crc_string.h"

namespace {
constexpr int kLineBytes = 256;

// One line of at most 255 bytes (the rest of a longer line is the next one);
// empty at the end of the file.
void NextLine(CFileStream& stream, char* line) {
  line[0] = '\0';
  stream.ReadLine(line, kLineBytes);
}
}  // namespace

CBonusMovieList& CBonusMovieList::Get() {
  static CBonusMovieList list;
  return list;
}

void CBonusMovieList::Clear() {
  for (BonusEntry& entry : entries_) entry = BonusEntry{};
  count_ = 0;
}

void CBonusMovieList::Load(const char* file_name) {
  Clear();
  CFileStream stream(file_name, "rt");
  if (!stream.IsOpen()) {
    LOG_WARN(logcat::kFiles, "bonus list %s: not found; no bonus movies", file_name);
    return;
  }
  char line[kLineBytes];
  while (!stream.IsEOF() && count_ < kMaxEntries) {
    BonusEntry& entry = entries_[count_];
    NextLine(stream, line);
    entry.name_key = CrcString(0, line);
    NextLine(stream, line);
    entry.description_key = CrcString(0, line);
    NextLine(stream, line);
    std::strncpy(entry.movie, line, sizeof entry.movie - 1);
    entry.movie[sizeof entry.movie - 1] = '\0';
    ++count_;
  }
  LOG_INFO(logcat::kFiles, "bonus list %s read: %u movies", file_name, count_);
}

int32_t CBonusMovieList::Find(const char* movie) const {
  if (movie == nullptr) return -1;
  for (uint32_t i = 0; i < count_; ++i)
    if (std::strcmp(entries_[i].movie, movie) == 0) return static_cast<int32_t>(i);
  return -1;
}

uint32_t CBonusMovieList::IndexOfMovie(const char* movie) const {
  const int32_t index = Find(movie);
  return index < 0 ? 0 : static_cast<uint32_t>(index);
}
