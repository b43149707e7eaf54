#pragma once
// A player's 32 per-feat counts as the online statistics keep them: eight
// 64-bit words, each holding four counters of 16 bits (the first in the most
// significant bits), every counter held to 0..999 before it is packed.
#include <cstdint>
#include <memory>

class CScoreTarget;

class StatCounters {
 public:
  static constexpr int kCounters = 32;
  static constexpr int kPackedWords = 8;
  static constexpr int32_t kMaxCount = 999;

  StatCounters();
  // The target's 32 per-feat counts, packed.
  explicit StatCounters(const CScoreTarget& target);

  // Holds every counter to 0..999 (written back) and rebuilds the words.
  void Pack();
  // Counters from the words, without holding them.
  void Unpack();
  // Copies `count` words over the first ones and unpacks; more than 8 words
  // change nothing (false).
  bool LoadPacked(const uint64_t* words, int count);
  // counter += amount, held to 0..999, then packs.
  void Add(int counter, int32_t amount);
  int32_t Get(int counter) const { return counters_[counter]; }
  const uint64_t* GetPackedData() const { return packed_.get(); }
  int GetPackedSize() const { return kPackedWords; }

 private:
  std::unique_ptr<uint64_t[]> packed_;
  int32_t counters_[kCounters] = {};
};
