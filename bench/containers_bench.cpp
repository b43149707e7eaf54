// Look-ups by 32-bit name hash: the engine's keyed containers against the
// standard library's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <unordered_map>
#include <vector>

#include "core/containers/hash_table.h"
#include "core/containers/tree_map.h"

namespace {

// Times one successful find per round in each of four containers. Each benchmark draws its keys
// from the same fixed seed, stores every key as its own value, and then walks a shuffled copy of
// the keys, so for a given size all four answer the same questions in the same order. Filling
// happens before the timed loop and is not measured.
std::vector<uint32_t> Keys(int64_t n) {
  std::mt19937 rng(42);
  std::vector<uint32_t> keys(static_cast<size_t>(n));
  for (auto& k : keys) k = rng();
  return keys;
}

// A shuffled order of look-ups over the present keys.
std::vector<uint32_t> Probes(const std::vector<uint32_t>& keys) {
  std::vector<uint32_t> probes = keys;
  // Without the shuffle the finds would follow insertion order, which could favour nodes allocated
  // one after another; the fixed seed repeats the order between runs.
  std::shuffle(probes.begin(), probes.end(), std::mt19937(7));
  return probes;
}

void BM_TreeMapFind(benchmark::State& state) {
  const auto keys = Keys(state.range(0));
  CTreeMap<uintptr_t> map;
  for (uint32_t k : keys) map.Insert(k, k);
  const auto probes = Probes(keys);
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(map.Find(probes[i]));
    // Wrapping by comparison keeps a division out of the timed loop.
    if (++i == probes.size()) i = 0;
  }
}

void BM_StdMapFind(benchmark::State& state) {
  const auto keys = Keys(state.range(0));
  std::map<uint32_t, uintptr_t> map;
  for (uint32_t k : keys) map.emplace(k, k);
  const auto probes = Probes(keys);
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(map.find(probes[i]));
    if (++i == probes.size()) i = 0;
  }
}

void BM_HashTableFind(benchmark::State& state) {
  const auto keys = Keys(state.range(0));
  CHashTable<uintptr_t> table;
  // Twice the entries, as owners size their blocks.
  table.Init(static_cast<uint32_t>(state.range(0) * 2 * CHashTable<uintptr_t>::kSlotBytes));
  for (uint32_t k : keys) table.Insert(k, k);
  const auto probes = Probes(keys);
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(table.Find(probes[i]));
    if (++i == probes.size()) i = 0;
  }
}

void BM_StdUnorderedMapFind(benchmark::State& state) {
  const auto keys = Keys(state.range(0));
  std::unordered_map<uint32_t, uintptr_t> map;
  // Buckets for all keys are made up front, so the fill never rehashes.
  map.reserve(keys.size());
  for (uint32_t k : keys) map.emplace(k, k);
  const auto probes = Probes(keys);
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(map.find(probes[i]));
    if (++i == probes.size()) i = 0;
  }
}

}  // namespace

// Sizes must stay above zero: the loops read probes[0] before they first wrap.
BENCHMARK(BM_TreeMapFind)->Arg(256)->Arg(4096)->Arg(65536);
BENCHMARK(BM_StdMapFind)->Arg(256)->Arg(4096)->Arg(65536);
BENCHMARK(BM_HashTableFind)->Arg(256)->Arg(4096)->Arg(65536);
BENCHMARK(BM_StdUnorderedMapFind)->Arg(256)->Arg(4096)->Arg(65536);
