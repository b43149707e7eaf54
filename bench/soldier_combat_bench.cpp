// The soldier's combat actions under fire: ten soldiers, each fired upon
// (a recorded attacker), run their self-preservation cover cycle, and ten
// more work from cover at a point, for a number of AI frames.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "ai/actions/ai_action_manager.h"
#include "ai/actions/soldier_actions.h"
#include "ai/ai_soldier.h"
#include "core/debug/log.h"
#include "placed_ai_soldier.h"
#include "world/game_object.h"

namespace {

constexpr int kSoldiers = 10;
constexpr int kFrames = 30;

// Steps the table and updates the first `count` soldiers for the frames,
// then cancels every soldier's actions and lets the table drop them.
void RunAndClear(CAIActionManager& table, std::vector<std::unique_ptr<PlacedAISoldier>>& soldiers, int count) {
  for (int frame = 0; frame < kFrames; ++frame) {
    table.Step();
    for (int i = 0; i < count; ++i) soldiers[static_cast<size_t>(i)]->soldier.Update(0.1f);
  }
  for (auto& placed : soldiers) placed->soldier.CancelActions(false, nullptr, false, 0, 1);
  table.Step();
  table.Step();
  benchmark::DoNotOptimize(table.UsedSlotCount());
}

void BM_SelfPreservationUnderFire(benchmark::State& state) {
  SetLogLevel(LogLevel::Off);
  CAIActionManager& table = CAIActionManager::Get();
  table.ResetForLevel();
  std::vector<std::unique_ptr<PlacedAISoldier>> soldiers;
  for (int i = 0; i < kSoldiers + 1; ++i) soldiers.push_back(std::make_unique<PlacedAISoldier>());
  const uint32_t attacker = CSerializable::GetId(&soldiers.back()->unit);
  for (auto _ : state) {
    for (int i = 0; i < kSoldiers; ++i) {
      CAISoldier& soldier = soldiers[static_cast<size_t>(i)]->soldier;
      soldier.recorded_attacker_id = attacker;
      CAISoldierSelfPreservationActionRequest request(&soldier, 0, 1, 0, 0, nullptr);
      soldier.AddAction(CAISoldierSelfPreservationAction::Queue(request), kChannelKindCode, nullptr, false);
    }
    RunAndClear(table, soldiers, kSoldiers);
  }
  state.SetItemsProcessed(state.iterations() * kSoldiers * kFrames);
  soldiers.clear();
  table.Teardown();
  table.ResetForLevel();
}
BENCHMARK(BM_SelfPreservationUnderFire);

void BM_UseCoverUnderFire(benchmark::State& state) {
  SetLogLevel(LogLevel::Off);
  CAIActionManager& table = CAIActionManager::Get();
  table.ResetForLevel();
  std::vector<std::unique_ptr<PlacedAISoldier>> soldiers;
  for (int i = 0; i < kSoldiers; ++i) soldiers.push_back(std::make_unique<PlacedAISoldier>());
  const Vector3 watch{0, 0, 20};
  for (auto _ : state) {
    for (auto& placed : soldiers) {
      CAISoldierUseCoverActionRequest request(&placed->soldier, &watch, 0, 0, 0, 1, 1, 0, 0, -1);
      placed->soldier.AddAction(CAISoldierUseCoverAction::Queue(request), kChannelKindCode, nullptr, false);
    }
    RunAndClear(table, soldiers, kSoldiers);
  }
  state.SetItemsProcessed(state.iterations() * kSoldiers * kFrames);
  soldiers.clear();
  table.Teardown();
  table.ResetForLevel();
}
BENCHMARK(BM_UseCoverUnderFire);

}  // namespace
