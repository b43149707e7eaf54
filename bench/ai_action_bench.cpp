// The AI frame's share of the action framework: queueing 100 actions, adding
// them to 64 soldiers, stepping the table and updating the soldiers until the
// actions have run, been cancelled and been dropped again.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "ai/actions/ai_action_manager.h"
#include "ai/actions/team_actions.h"
#include "ai/ai_soldier.h"
#include "core/debug/log.h"
#include "world/game_object.h"
#include "placed_ai_soldier.h"

namespace {

constexpr int kActors = 64;
constexpr int kActions = 100;

void BM_AIQueueAddStepAndUpdate(benchmark::State& state) {
  SetLogLevel(LogLevel::Off);
  CAIActionManager& table = CAIActionManager::Get();
  table.ResetForLevel();
  std::vector<std::unique_ptr<PlacedAISoldier>> actors;
  for (int i = 0; i < kActors; ++i) actors.push_back(std::make_unique<PlacedAISoldier>());
  for (auto _ : state) {
    for (int i = 0; i < kActions; ++i) {
      CAISoldier& soldier = actors[static_cast<size_t>(i % kActors)]->soldier;
      CAITeamHaltActionRequest request(&soldier);
      soldier.AddAction(CAITeamHaltAction::Queue(request), kChannelAny, nullptr, false);
    }
    for (int frame = 0; frame < 2; ++frame) {
      table.Step();
      for (auto& placed : actors) placed->soldier.Update(0.033f);
    }
    for (auto& placed : actors) placed->soldier.CancelActions(false, nullptr, false, 0, 1);
    for (int frame = 0; frame < 3; ++frame) {
      table.Step();
      for (auto& placed : actors) placed->soldier.Update(0.033f);
    }
    table.Step();
    benchmark::DoNotOptimize(table.UsedSlotCount());
  }
  state.SetItemsProcessed(state.iterations() * kActions);
  actors.clear();
  table.Teardown();
  table.ResetForLevel();
}
BENCHMARK(BM_AIQueueAddStepAndUpdate);

}  // namespace
