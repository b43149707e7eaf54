// The game-mode registry's step on the outpost's match with 64 game-mode
// objects (the match's own, more hills over the east room, flags carried in
// soldiers' inventories and more explosive targets) while 32 soldiers stand
// in the spawn manager's list (the level's soldiers, listed again until
// there are 32), as the world pass runs it once a frame.
#include <benchmark/benchmark.h>

#include <vector>

#include "ai/ai_actor.h"
#include "core/text/crc_string.h"
#include "sample_level_entry.h"
#include "script/npc/game_mode_registry.h"
#include "script/script_manager.h"
#include "world/core.h"
#include "world/explosives.h"
#include "world/flag.h"
#include "world/hill.h"
#include "world/mode_object.h"
#include "world/world_services.h"

namespace {

using bench_support::SampleProgram;

void BM_GameModeObjectsStepWith32Soldiers(benchmark::State& state) {
  SampleProgram program;
  if (!bench_support::EnterSampleLevel(state, program, "outpost_match")) return;
  CGameModeRegistry& registry = CScriptManager::Get().GameModeRegistry();
  CSpawnManager& spawns = CSpawnManager::Get();
  const std::vector<CAIActor*> level_actors = spawns.live_actors;
  if (level_actors.empty() || registry.ObjectCount() == 0) {
    state.SkipWithError("the match has no soldiers or no game-mode objects");
    return;
  }
  while (spawns.live_actors.size() < 32)
    spawns.live_actors.push_back(level_actors[spawns.live_actors.size() % level_actors.size()]);
  HillSettings hill;
  hill.area = CrcString(0, "match_hill_area");
  hill.condition = 1;
  int made = 0;
  for (CAIActor* actor : level_actors) {
    if (registry.ObjectCount() >= 64) break;
    CCore* core = actor != nullptr ? actor->core : nullptr;
    if (core == nullptr || core->GetInventory() == nullptr || registry.IsCarryingFlag(core)) continue;
    if (auto* flag = static_cast<CFlag*>(registry.CreateObject(kModeFlag))) {
      flag->Enable();
      flag->PickUp(core);
      ++made;
    }
  }
  while (registry.ObjectCount() < 64) {
    if (made++ % 2 == 0) {
      registry.AddHill(CrcString(0, "bench_hill"), hill);
    } else if (auto* target = static_cast<CExplosiveTarget*>(registry.CreateObject(kModeExplosiveTarget))) {
      target->SetPosition(Vector3{12.0f, 0.0f, -2.0f});
      target->Enable();
    }
  }
  for (auto _ : state) registry.Update(1.0f / 30.0f);
  state.counters["objects"] = static_cast<double>(registry.ObjectCount());
  state.counters["soldiers"] = static_cast<double>(spawns.live_actors.size());
  spawns.live_actors = level_actors;
}
BENCHMARK(BM_GameModeObjectsStepWith32Soldiers)->Unit(benchmark::kMicrosecond);

}  // namespace
