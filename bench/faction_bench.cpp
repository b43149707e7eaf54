// Speed of the faction manager's status pass over 8 factions (each with a
// slot of two groups of four soldiers, half of them squad factions), and of
// the input tag look-up over every tag name of the four tables.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "ai/ai_soldier.h"
#include "core/debug/log.h"
#include "input/input_tag_tables.h"
#include "rules/faction_manager.h"
#include "script/npc/group_manager.h"
#include "world/core.h"
#include "world/game_object.h"
#include "world/world_services.h"

namespace {

// Times two independent things: the status pass over a population that Level builds in the
// faction, group and spawn singletons, and a plain look-up loop that needs no Level. Level owns
// the soldiers while the managers are handed raw pointers into them, so its destructor empties the
// managers first. Each soldier unlinks its actor from its unit while both still exist.
struct Soldier {
  Soldier() { actor.SetUnit(&unit); }
  ~Soldier() { actor.SetUnit(nullptr); }
  CGameObject unit;
  CAISoldier actor;
  CCore core;
};

class Level {
 public:
  static constexpr int kFactions = 8;
  Level() {
    SetLogLevel(LogLevel::Off);
    CFactionManager& manager = CFactionManager::Get();
    manager.Reset();
    CGroupManager& groups = CGroupManager::Get();
    for (uint32_t f = 0; f < kFactions; ++f) {
      const uint32_t first = 1000 + 10 * f;
      // Ids step by 10 per faction so that groups never overlap: faction 2 uses 1020 and 1021, and
      // its other three team entries stay 0.
      const uint32_t teams[kFireTeams] = {first, first + 1, 0, 0, 0};
      CList<uint32_t> group_ids;
      for (uint32_t g = 0; g < 2; ++g) {
        group_ids.PushBack(first + g);
        CGroupManager::Group& group = groups.GetOrCreateGroup(first + g);
        for (int m = 0; m < 4; ++m) {
          // Held by pointer because the vector reallocates as it grows, while the managers and the
          // core keep addresses inside each soldier.
          soldiers_.push_back(std::make_unique<Soldier>());
          Soldier& s = *soldiers_.back();
          s.core.control_kind = 2;
          s.core.ai_actor = &s.actor;
          // The fourth soldier of each group is down, which makes 16 of the 64.
          s.actor.down = (m == 3);
          CSpawnManager::Get().AddCore(&s.core);
          groups.MarkChanged(group, &s.core);
        }
      }
      CList<uint32_t> slot_names;
      slot_names.PushBack(100 + f);
      manager.CreateSlot(100 + f, group_ids, true, false, 0, 0, static_cast<int32_t>(f));
      manager.CreateFaction(200 + f, slot_names, 0, teams, 0, 0, 0, (f & 1) != 0);
    }
  }
  // This body runs before soldiers_ is destroyed, so the singletons are reset while the cores they
  // were given are still alive.
  ~Level() {
    CFactionManager::Get().Reset();
    CGroupManager::Get().ClearLevel();
    CSpawnManager::Get().cores.clear();
  }

 private:
  std::vector<std::unique_ptr<Soldier>> soldiers_;
};

void BM_FactionStatusPass(benchmark::State& state) {
  Level level;
  for (auto _ : state) CFactionManager::Get().RunStatusPass();
  state.SetItemsProcessed(state.iterations() * Level::kFactions);
}
BENCHMARK(BM_FactionStatusPass);

void BM_InputTagLookupEveryName(benchmark::State& state) {
  std::vector<uint32_t> names;
  // The bound is inclusive and the tables are reached by counting up, so their ids must stay
  // consecutive from the first to the last.
  for (uint8_t table = kDigitalTagTable; table <= kDebugAnalogTagTable; ++table)
    for (const InputTagRow& row : InputTagTable(table)) names.push_back(row.name_hash);
  for (auto _ : state) {
    for (uint32_t name : names) {
      bool debug = false;
      benchmark::DoNotOptimize(FindInputTagId(name, &debug));
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(names.size()));
}
BENCHMARK(BM_InputTagLookupEveryName);

}  // namespace
