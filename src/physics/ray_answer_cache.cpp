/*
 * Looks up and stores ray answers in a small table, with the set picked by a hash of the key and
 * the change count deciding whether an entry still holds.
 */
#include "physics/ray_answer_cache.h"

#include <cstring>

// Compares bits, not floats, so 0.0 and -0.0 are different rays.
bool RayAnswerCache::Key::operator==(const Key& other) const {
  return std::memcmp(words, other.words, sizeof(words)) == 0;
}

RayAnswerCache::Key RayAnswerCache::MakeKey(const float from[3], const float to[3], uint32_t filterInfo) {
  Key key;
  std::memcpy(&key.words[0], from, 3 * sizeof(float));
  std::memcpy(&key.words[3], to, 3 * sizeof(float));
  key.words[6] = filterInfo;
  return key;
}

uint32_t RayAnswerCache::SetOf(const Key& key) {
  // FNV-1a taken a word at a time; the shift then folds high bits into the low ones that pick the
  // set.
  uint32_t h = 2166136261u;
  for (uint32_t word : key.words) h = (h ^ word) * 16777619u;
  return (h ^ (h >> 15)) % kSets;
}

const RayAnswer* RayAnswerCache::Find(const Key& key, uint64_t count) const {
  const Slot* set = slots_[SetOf(key)];
  for (int way = 0; way < kWays; ++way)
    if (Holds(set[way], key, count)) return &set[way].answer;
  return nullptr;
}

void RayAnswerCache::Keep(const Key& key, uint64_t count, const RayAnswer& answer) {
  Slot* set = slots_[SetOf(key)];
  // A way that is free or out of date takes it; else the newer answer moves
  // to the second way and the first takes this one.
  Slot* chosen = nullptr;
  // Entries of an older count are reused first, so the shift below displaces only current answers.
  for (int way = 0; way < kWays && chosen == nullptr; ++way)
    if (!set[way].used || set[way].count != count) chosen = &set[way];
  if (chosen == nullptr) {
    set[1] = set[0];
    chosen = &set[0];
  }
  chosen->key = key;
  chosen->count = count;
  chosen->used = true;
  chosen->answer = answer;
}

void RayAnswerCache::Clear() {
  for (auto& set : slots_)
    for (Slot& slot : set) slot = Slot{};
}
