/*
 * Reads the front end's two movie lists from text files and answers which bonus movies a mask
 * unlocks. Both list classes clear themselves, hand their own array to ReadMovieEntries and keep
 * the count it returns, so a list whose file does not open has a count of 0. The mask functions
 * walk the bonus list in file order, so moving an entry in the file changes the bit that unlocks
 * it.
 */
#include "shell/bonus_movie_list.h"

#include <cstring>

#include "core/debug/log.h"
#include "core/locale/language.h"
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

int32_t ReadMovieEntries(const char* file_name, BonusEntry* entries, uint32_t capacity, bool drop_gore_drill) {
  CFileStream stream(file_name, "rt");
  if (!stream.IsOpen()) return -1;
  const uint32_t gore_drill = CrcStringConst("battledrill_19");
  uint32_t count = 0;
  char line[kLineBytes];
  while (!stream.IsEOF() && count < capacity) {
    // The slot is filled in place and count moves on only for a kept entry, so a dropped drill is
    // overwritten by the next entry or cleared by the loop at the end.
    BonusEntry& entry = entries[count];
    entry = BonusEntry{};
    NextLine(stream, line);
    entry.name_key = CrcString(0, line);
    NextLine(stream, line);
    entry.description_key = CrcString(0, line);
    NextLine(stream, line);
    // strncpy writes no terminator when the line has 31 or more characters, so the last byte is
    // set by hand.
    std::strncpy(entry.movie, line, sizeof entry.movie - 1);
    entry.movie[sizeof entry.movie - 1] = '\0';
    if (drop_gore_drill && CrcString(0, entry.movie) == gore_drill) continue;
    ++count;
  }
  for (uint32_t i = count; i < capacity; ++i) entries[i] = BonusEntry{};
  return static_cast<int32_t>(count);
}

void CBonusMovieList::Load(const char* file_name) {
  Clear();
  const int32_t read = ReadMovieEntries(file_name, entries_, kMaxEntries, false);
  if (read < 0) {
    LOG_WARN(logcat::kFiles, "bonus list %s: not found; no bonus movies", file_name);
    return;
  }
  count_ = static_cast<uint32_t>(read);
  LOG_INFO(logcat::kFiles, "bonus list %s read: %u movies", file_name, count_);
}

int32_t CBonusMovieList::Find(const char* movie) const {
  if (movie == nullptr) return -1;
  for (uint32_t i = 0; i < count_; ++i)
    if (std::strcmp(entries_[i].movie, movie) == 0) return static_cast<int32_t>(i);
  return -1;
}

// A result of 0 can mean the first movie or no match; Find tells the two apart.
uint32_t CBonusMovieList::IndexOfMovie(const char* movie) const {
  const int32_t index = Find(movie);
  return index < 0 ? 0 : static_cast<uint32_t>(index);
}

CBattleDrillList& CBattleDrillList::Get() {
  static CBattleDrillList list;
  return list;
}

void CBattleDrillList::Clear() {
  for (BonusEntry& entry : entries_) entry = BonusEntry{};
  count_ = 0;
}

void CBattleDrillList::Load(const char* file_name) {
  Clear();
  const int32_t read = ReadMovieEntries(file_name, entries_, kMaxEntries, !IsGoreAllowed());
  if (read < 0) {
    LOG_WARN(logcat::kFiles, "battle drill list %s: not found; no battle drills", file_name);
    return;
  }
  count_ = static_cast<uint32_t>(read);
  LOG_INFO(logcat::kFiles, "battle drill list %s read: %u drills", file_name, count_);
}

uint32_t CountUnlockedBonusMovies(const CBonusMovieList& list, uint32_t mask) {
  uint32_t n = 0;
  // The bound of 32 keeps the shift within the mask's width. With 3 entries and mask 0x0D (bits 0,
  // 2 and 3) the count is 2.
  for (uint32_t i = 0; i < list.Count() && i < 32; ++i) n += (mask >> i) & 1u;
  return n;
}

const BonusEntry& NthUnlockedBonusMovie(const CBonusMovieList& list, uint32_t mask, uint32_t n) {
  for (uint32_t i = 0; i < list.Count() && i < 32; ++i) {
    // Locked entries do not use up n. With mask 0x0D and n = 1, entry 0 lowers n to 0, entry 1 is
    // skipped and entry 2 is returned.
    if (((mask >> i) & 1u) == 0) continue;
    if (n == 0) return list.Entry(i);
    --n;
  }
  return list.Entry(0);
}
