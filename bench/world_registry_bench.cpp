// Look-ups of the world registry (placed objects by name, health classes)
// and the level-object pass over many placement records.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/files/package_chain.h"
#include "core/text/crc_string.h"

#include "core/serial/serializable.h"
#include "world/game_object.h"
#include "world/level_object_placement.h"
#include "world/world_services.h"

namespace {

// `count` placed game objects named 1..count, each destructible.
struct PlacedLevel {
  // Objects and records are filled side by side: the record at an index describes the object at
  // the same index, which Place relies on.
  explicit PlacedLevel(int count) {
    for (int i = 0; i < count; ++i) {
      auto* object = new CGameObject;
      LevelObjectRecord record;
      // Multiplying by an odd constant modulo 2^32 is one-to-one, so the names stay distinct while
      // being scattered over the range: i = 0 gives 2654435761 and i = 1 wraps to 1013904226.
      record.name_hash = static_cast<uint32_t>(i + 1) * 2654435761u;
      record.health_key = 0;
      record.percent = 50.0f;
      record.destructible = 1;
      record.vulnerability = 7;
      objects.push_back(object);
      records.push_back(record);
    }
  }
  ~PlacedLevel() {
    // The registry is emptied first, while the objects it was given are still alive; only then are
    // the references dropped.
    CWorldRegistry::Get().Clear();
    for (CGameObject* object : objects) object->Release();
  }
  void Place() {
    for (size_t i = 0; i < objects.size(); ++i) CWorldRegistry::Get().PlaceLevelObject(records[i], objects[i], 0);
  }
  std::vector<CGameObject*> objects;
  std::vector<LevelObjectRecord> records;
};

void BM_WorldFillFromLevel(benchmark::State& state) {
  // Declared before the level, so it is built first and destroyed last, and spans both the making
  // and the releasing of the objects.
  CSerializableIdsOff ids_off;
  PlacedLevel level(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    level.Place();
    state.PauseTiming();
    // Emptied outside the timing, so that each timed fill starts from a bare registry instead of
    // placing names already there.
    CWorldRegistry::Get().Clear();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_WorldFillFromLevel)->Arg(256)->Arg(4096);

void BM_WorldFindLevelObject(benchmark::State& state) {
  CSerializableIdsOff ids_off;
  PlacedLevel level(static_cast<int>(state.range(0)));
  level.Place();
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(CWorldRegistry::Get().FindLevelObject(level.records[i].name_hash));
    // Asks for the names in the order they were placed and wraps from the last record to the
    // first, so the loop can run for any number of iterations.
    i = (i + 1) % level.records.size();
  }
}
BENCHMARK(BM_WorldFindLevelObject)->Arg(256)->Arg(4096);

void BM_WorldFindObjectMissing(benchmark::State& state) {
  CSerializableIdsOff ids_off;
  PlacedLevel level(static_cast<int>(state.range(0)));
  level.Place();
  uint32_t key = 1;
  for (auto _ : state) {
    benchmark::DoNotOptimize(CWorldRegistry::Get().FindObject(key));
    // A new key for each look-up: 1, 3, 5 and so on. Unsigned wrap-around keeps it odd.
    key += 2;
  }
}
BENCHMARK(BM_WorldFindObjectMissing)->Arg(4096);

// A "health.ini" of `count` classes read into the registry.
void BM_WorldGetHealth(benchmark::State& state) {
  std::string text = "[Health]\n";
  std::vector<uint32_t> keys;
  for (int64_t i = 0; i < state.range(0); ++i) {
    const std::string key = "class_" + std::to_string(i);
    // Values rise with the index: "class_0 = 50", "class_63 = 113". The key is hashed from the
    // same string that is written, so the look-ups below match the table.
    text += key + " = " + std::to_string(50 + i) + "\n";
    keys.push_back(CrcString(0, key.c_str()));
  }
  // The entry points straight into the text's buffer, so the text must not be changed or destroyed
  // while the package is mounted.
  PackageEntry entry{CrcString(0, "health.ini"), static_cast<uint32_t>(text.size()),
                     reinterpret_cast<uint8_t*>(text.data())};
  PackageDirectory directory{1, &entry};
  MountPackage(&directory);
  // Read once before the loop; only the look-ups are timed.
  CWorldRegistry::Get().LoadHealthTable();
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(CWorldRegistry::Get().GetHealth(keys[i]));
    i = (i + 1) % keys.size();
  }
  // The directory, its entry and the text are locals, so the package has to be unmounted before
  // the function returns.
  UnmountPackage(&directory);
  CWorldRegistry::Get().Clear();
}
BENCHMARK(BM_WorldGetHealth)->Arg(64)->Arg(1024);

}  // namespace
