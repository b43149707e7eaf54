// The group AI's frame step: the control-zone census over a level of 100
// soldiers in 20 live groups, with two zones of ten points each.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "ai/ai_soldier.h"
#include "ai/nav/nav_region.h"
#include "core/debug/log.h"
#include "core/serial/serializable.h"
#include "foundation/class_table.h"
#include "script/npc/group_manager.h"
#include "world/core.h"
#include "world/game_object.h"
#include "world/world_services.h"

namespace {

// Times CGroupManager's update over a hand-built level. The constructor creates regions, units,
// soldiers and cores, then enters them in the group and spawn managers, which are global, as plain
// pointers to objects this struct looks after. The destructor takes them out again, so two of
// these must not be alive at once. The benchmark keeps the level in an inner block, which finishes
// that teardown before logging comes back on.
struct GroupLevel {
  std::vector<std::unique_ptr<CNavRegion>> regions;
  std::vector<std::unique_ptr<CGameObject>> units;
  std::vector<CAISoldier*> soldiers;
  std::vector<std::unique_ptr<CCore>> cores;

  GroupLevel() {
    CGroupManager& groups = CGroupManager::Get();
    groups.Reset();
    for (uint32_t r = 0; r < 8; ++r) {
      regions.push_back(std::make_unique<CNavRegion>());
      regions.back()->SetId(100 + r);
    }
    // Soldier 37, for example, stands at x 21, z 9, on side 1 and in region 105 (37 % 8 = 5).
    for (uint32_t i = 0; i < 100; ++i) {
      units.push_back(std::make_unique<CGameObject>());
      units.back()->SetPosition(Vector3{float(i % 10) * 3.0f, 0.0f, float(i / 10) * 3.0f});
      auto* soldier = static_cast<CAISoldier*>(CAISoldier::Create());
      soldier->SetUnit(units.back().get());
      soldier->side = static_cast<uint16_t>(i % 4);
      soldier->nav_region = regions[i % regions.size()].get();
      soldiers.push_back(soldier);
      cores.push_back(std::make_unique<CCore>(1000 + i, soldier));
      cores.back()->spawn_state = kCoreInWorld;
      soldier->core = cores.back().get();
      CSpawnManager::Get().AddCore(cores.back().get());
      CSpawnManager::Get().live_actors.push_back(soldier);
    }
    // Group g takes cores 5g to 5g + 4. Sides run i % 4, so each group mixes them: group 0 holds
    // sides 0, 1, 2, 3, 0.
    for (uint32_t g = 0; g < 20; ++g) {
      std::vector<CCore*> members;
      for (uint32_t m = 0; m < 5; ++m) members.push_back(cores[g * 5 + m].get());
      groups.CreateGroupAI(2000 + g, members);
    }
    // Two zones of ten points, each point listing two of the regions.
    std::vector<uint8_t> stda = {2, 0, 0, 0};
    // Appends a word low byte first: 3000 (0x0BB8) becomes B8 0B 00 00.
    auto word = [&stda](uint32_t w) {
      for (int b = 0; b < 4; ++b) stda.push_back(uint8_t(w >> (8 * b)));
    };
    // A zone is its id, its point count and then the points, each a region count and that many
    // region ids. That makes 8 + 10 * 12 = 128 bytes a zone, 260 in all with the leading four. The
    // offset of 3 modulo 8 keeps a point's two regions different: point 6 of zone 1 lists 107 and
    // 102.
    for (uint32_t z = 0; z < 2; ++z) {
      word(3000 + z);
      word(10);
      for (uint32_t p = 0; p < 10; ++p) {
        word(2);
        word(100 + (p + z) % 8);
        word(100 + (p + z + 3) % 8);
      }
    }
    groups.AddControlZones(stda.data(), uint32_t(stda.size()));
  }
  // The managers let go of their pointers before the soldiers are destroyed. Cores, units and
  // regions are freed only after this body, so they outlive the soldiers that point to them.
  ~GroupLevel() {
    CGroupManager::Get().Reset();
    CSpawnManager::Get().live_actors.clear();
    for (const auto& core : cores) CSpawnManager::Get().RemoveCore(core.get());
    for (CAISoldier* soldier : soldiers) DestroyClassTableObject(soldier);
  }
};

void BM_GroupUpdateCensus(benchmark::State& state) {
  SetLogLevel(LogLevel::Off);
  CSerializable::ResetIds();
  {
    GroupLevel level;
    uint64_t counted = 0;
    for (auto _ : state) {
      // A whole second each step: every step takes a census.
      CGroupManager::Get().Update(1.0f);
      counted += CGroupManager::Get().zones.zoneList[0]->points[0]->sideCounts[0];
    }
    benchmark::DoNotOptimize(counted);
    state.SetItemsProcessed(state.iterations() * 100);
  }
  SetLogLevel(LogLevel::Info);
}
BENCHMARK(BM_GroupUpdateCensus);

}  // namespace
