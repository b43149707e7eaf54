// The civilians' self-preservation scans on the sample level "outpost": 32
// self-preservation actions, owned in turn by the level's two civilians,
// each scan the level's soldiers for one that has just fired within reach
// and the live projectiles for ordnance falling towards them. Every armed
// soldier's weapon is held mid-burst and two grenades fly over the yard, so
// the scans walk their whole lists.
#include <benchmark/benchmark.h>

#include <vector>

#include "ai/actions/ai_action_manager.h"
#include "ai/actions/civilian_self_preservation_action.h"
#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "characters/soldier.h"
#include "core/debug/console.h"
#include "core/debug/log.h"
#include "core/text/crc_string.h"
#include "sample_level_entry.h"
#include "script/script_manager.h"
#include "world/game_object.h"
#include "world/projectile.h"
#include "world/weapon.h"
#include "world/world_services.h"

namespace {

using bench_support::SampleProgram;

constexpr int kCivilians = 32;

CAISoldier* CivilianNamed(const char* name) {
  CAIActor* actor = CAIManager::Get().FindActorByName(CrcString(0, name));
  actor = actor != nullptr ? actor->AsSoldier() : nullptr;
  return static_cast<CAISoldier*>(actor);
}

// Holds every armed soldier of the snapshot mid-burst; the count held.
int HoldBursts() {
  int count = 0;
  CGameObject* const* units = CScriptManager::Get().GetSoldierSnapshot(count);
  int armed = 0;
  for (int i = 0; i < count; ++i) {
    CAIActor* actor = units[i] != nullptr ? units[i]->GetAIActor() : nullptr;
    actor = actor != nullptr ? actor->AsSoldier() : nullptr;
    const CSoldier* body = actor != nullptr ? static_cast<CAISoldier*>(actor)->SoldierCharacter() : nullptr;
    CWeapon* weapon = body != nullptr ? body->Weapon() : nullptr;
    if (weapon == nullptr) continue;
    weapon->burstTimer = 1.0f;
    ++armed;
  }
  return armed;
}

void BM_CivilianSelfPreservationScans(benchmark::State& state) {
  SampleProgram program;
  if (!bench_support::EnterSampleLevel(state, program)) return;
  SetLogLevel(LogLevel::Off);
  CScriptManager::Get().Update(0.033f);
  CAISoldier* owners[2] = {CivilianNamed("villager"), CivilianNamed("bystander")};
  if (owners[0] == nullptr || owners[1] == nullptr) {
    state.SkipWithError("the outpost has no villager and bystander");
    return;
  }
  ExecuteConsoleCommand("Weapon.Throw frag 2 1.5 2 7 0 6");
  ExecuteConsoleCommand("Weapon.Throw frag 12 1.5 10 6 0 5");
  CAIActionManager& table = CAIActionManager::Get();
  std::vector<CAICivilianSelfPreservationAction*> actions;
  for (int i = 0; i < kCivilians; ++i) {
    auto* action = static_cast<CAICivilianSelfPreservationAction*>(
        table.CreateByHash(CAICivilianSelfPreservationAction::ClassHash()));
    if (action == nullptr) break;
    CAICivilianSelfPreservationActionRequest request(owners[i % 2], nullptr, nullptr);
    action->InitFromRequest(request);
    actions.push_back(action);
  }
  const int armed = HoldBursts();
  int threats = 0;
  for (auto _ : state) {
    for (CAICivilianSelfPreservationAction* action : actions) {
      const bool calm = action->ScanThreats();
      const bool clear = action->ScanProjectiles();
      threats += calm ? 0 : 1;
      benchmark::DoNotOptimize(clear);
    }
  }
  benchmark::DoNotOptimize(threats);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(actions.size()));
  state.counters["armed soldiers"] = static_cast<double>(armed);
  state.counters["projectiles"] = static_cast<double>(CProjectileManager::Get().Count());
  for (CAICivilianSelfPreservationAction* action : actions) CAIActionManager::DestroyAction(action);
}
BENCHMARK(BM_CivilianSelfPreservationScans)->Unit(benchmark::kMicrosecond);

}  // namespace
