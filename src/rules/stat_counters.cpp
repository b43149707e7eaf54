/*
 * Keeps the counters and their packed words in step: changed counters are packed again at once,
 * and loaded words are unpacked into counters.
 */
#include "rules/stat_counters.h"

#include <algorithm>

#include "rules/score_targets.h"

StatCounters::StatCounters() : packed_(new uint64_t[kPackedWords]()) {}

StatCounters::StatCounters(const CScoreTarget& target) : StatCounters() {
  for (int i = 0; i < kCounters; ++i) counters_[i] = target.feat_counts[i];
  Pack();
}

void StatCounters::Pack() {
  for (int k = 0; k < kPackedWords; ++k) {
    uint64_t word = 0;
    for (int i = 4 * k; i < 4 * k + 4; ++i) {
      counters_[i] = std::clamp(counters_[i], 0, kMaxCount);
      // Multiplying by 65536 moves earlier counters up 16 bits, so 1, 2, 3, 4 become
      // 0x0001000200030004.
      word = word * 65536u + static_cast<uint64_t>(counters_[i]);
    }
    packed_[k] = word;
  }
}

void StatCounters::Unpack() {
  for (int k = 0; k < kPackedWords; ++k)
    for (int j = 0; j < 4; ++j) counters_[4 * k + j] = static_cast<int32_t>((packed_[k] >> (48 - 16 * j)) & 0xFFFFu);
}

bool StatCounters::LoadPacked(const uint64_t* words, int count) {
  // A null pointer is accepted only with a count of 0.
  if (count > kPackedWords || count < 0 || (words == nullptr && count > 0)) return false;
  for (int i = 0; i < count; ++i) packed_[i] = words[i];
  Unpack();
  return true;
}

void StatCounters::Add(int counter, int32_t amount) {
  if (counter < 0 || counter >= kCounters) return;
  // The sum is 64-bit so that a huge amount cannot overflow before it is clamped.
  const int64_t sum = int64_t{counters_[counter]} + amount;
  counters_[counter] = static_cast<int32_t>(std::clamp<int64_t>(sum, 0, kMaxCount));
  Pack();
}
