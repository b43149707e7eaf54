#pragma once
// The bonus-movie list of the front end, read from "bonus.dat": entries of
// three lines each (the name key, the description key, the movie name), no
// header and no count. Bonus movie i is unlocked by bit i of the profile's
// unlock mask, so an entry's index is its unlock bit.
#include <cstdint>

struct BonusEntry {
  uint32_t name_key = 0;         // CrcString of the first line
  uint32_t description_key = 0;  // CrcString of the second line
  char movie[32] = {};           // the third line, at most 31 characters
};

// Reads entries of three lines from `file_name` (mounted packages first)
// into `entries`, at most `capacity`. With `drop_gore_drill` an entry whose
// movie is "battledrill_19" is not kept (the next entry takes its place).
// Returns the number of entries, -1 when the file does not open.
int32_t ReadMovieEntries(const char* file_name, BonusEntry* entries, uint32_t capacity, bool drop_gore_drill);

class CBonusMovieList {
 public:
  static constexpr uint32_t kMaxEntries = 24;

  // The front end's list (static storage).
  static CBonusMovieList& Get();

  // Empties the list, then reads the file (mounted packages first); a file
  // that does not open leaves it empty. Entries past 24 are ignored.
  void Load(const char* file_name);
  void Clear();
  // The index of the first entry whose movie name is `movie`; -1 when none.
  int32_t Find(const char* movie) const;
  // The same, 0 when none (the index the bonus screens fall back to).
  uint32_t IndexOfMovie(const char* movie) const;
  uint32_t Count() const { return count_; }
  // The entry, or entry 0 when the index is not below the count.
  const BonusEntry& Entry(uint32_t index) const { return entries_[index < count_ ? index : 0]; }

 private:
  BonusEntry entries_[kMaxEntries];
  uint32_t count_ = 0;
};

// The battle drills of the front end, read from "battledrills.dat" in the
// same form; drills are never locked. In a language without gore the drill
// "battledrill_19" is left out.
class CBattleDrillList {
 public:
  static constexpr uint32_t kMaxEntries = 32;
  static CBattleDrillList& Get();
  void Load(const char* file_name);
  void Clear();
  uint32_t Count() const { return count_; }
  const BonusEntry& Entry(uint32_t index) const { return entries_[index < count_ ? index : 0]; }

 private:
  BonusEntry entries_[kMaxEntries];
  uint32_t count_ = 0;
};

// The unlocked bonus movies of `mask` (bit i unlocks entry i), and the n-th
// of them (entry 0 when there are fewer).
uint32_t CountUnlockedBonusMovies(const CBonusMovieList& list, uint32_t mask);
const BonusEntry& NthUnlockedBonusMovie(const CBonusMovieList& list, uint32_t mask, uint32_t n);
