// The AI frame's share of five soldiers firing: the fire updates of a team of
// five, each cycling through its up, fire and duck phases at a point ahead.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "ai/actions/ai_action_manager.h"
#include "ai/actions/soldier_actions.h"
#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "core/debug/log.h"
#include "core/text/crc_string.h"
#include "world/game_object.h"
#include "placed_ai_soldier.h"

namespace {

constexpr int kSoldiers = 5;

void BM_FireUpdatesOfFiveSoldiers(benchmark::State& state) {
  SetLogLevel(LogLevel::Off);
  // Teams and actions are shared state, so both are cleared before the soldiers are made.
  CAIManager::Get().TeardownLevel();
  CAIActionManager& table = CAIActionManager::Get();
  table.ResetForLevel();
  std::vector<std::unique_ptr<PlacedAISoldier>> soldiers;
  std::vector<CAISoldierFireAction*> fires;
  for (int i = 0; i < kSoldiers; ++i) {
    soldiers.push_back(std::make_unique<PlacedAISoldier>());
    CAISoldier& soldier = soldiers.back()->soldier;
    CAIManager::Get().AddSoldierToTeam(&soldier, CrcStringConst("Bench"), true, false, true);
    soldier.GetUnit()->SetPosition(Vector3{static_cast<float>(i), 0.0f, 0.0f});
    CAISoldierFireActionRequest request(&soldier);
    // Each soldier aims 20 straight ahead of its own place, 1.5 up, so the lines of fire run
    // parallel.
    request.aim_point = Vector3{static_cast<float>(i), 1.5f, 20.0f};
    request.stand_point = soldier.GetPosition();
    const CAIActionHandle handle = CAISoldierFireAction::Queue(request);
    soldier.AddAction(handle, 99, nullptr, false);
    // The cast holds because the handle came from this same class's Queue.
    fires.push_back(static_cast<CAISoldierFireAction*>(table.Find(handle)));
  }
  // Started and updated directly, not through the table's step, so the loop measures the fire
  // updates alone.
  for (CAISoldierFireAction* fire : fires) fire->Start();
  for (auto _ : state) {
    for (CAISoldierFireAction* fire : fires) benchmark::DoNotOptimize(fire->Update(0.033f));
  }
  state.SetItemsProcessed(state.iterations() * kSoldiers);
  // The soldiers go first, while the team and action tables they were entered in still stand; the
  // raw pointers in fires must not be used from here on.
  soldiers.clear();
  CAIManager::Get().TeardownLevel();
  table.Teardown();
  table.ResetForLevel();
}
BENCHMARK(BM_FireUpdatesOfFiveSoldiers);

}  // namespace
