// Reads arbitrary bytes as the packed per-feat counters the online
// statistics return (little-endian 64-bit words): more than eight words
// change nothing; otherwise the counters are the words' 16-bit fields, and
// packing them again holds every counter to 0..999.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "rules/stat_counters.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1024) return 0;
  std::vector<uint64_t> words(size / 8);
  for (size_t i = 0; i < words.size(); ++i)
    for (int b = 7; b >= 0; --b) words[i] = words[i] << 8 | data[i * 8 + static_cast<size_t>(b)];
  StatCounters counters;
  counters.Add(5, 7);
  const bool loaded = counters.LoadPacked(words.data(), static_cast<int>(words.size()));
  if (loaded != (words.size() <= 8)) std::abort();
  for (int i = 0; i < StatCounters::kCounters; ++i) {
    const size_t word = static_cast<size_t>(i / 4);
    int32_t expected = i == 5 ? 7 : 0;
    if (loaded && word < words.size()) expected = static_cast<int32_t>((words[word] >> (48 - 16 * (i % 4))) & 0xFFFF);
    if (counters.Get(i) != expected) std::abort();
  }
  counters.Pack();
  for (int i = 0; i < StatCounters::kCounters; ++i)
    if (counters.Get(i) < 0 || counters.Get(i) > StatCounters::kMaxCount) std::abort();
  for (int k = 0; k < counters.GetPackedSize(); ++k)
    for (int f = 0; f < 4; ++f)
      if (((counters.GetPackedData()[k] >> (16 * f)) & 0xFFFF) > static_cast<uint64_t>(StatCounters::kMaxCount))
        std::abort();
  return 0;
}
