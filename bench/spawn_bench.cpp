// Speed of the spawn manager's frame step with 16 live units at the live
// limit and 200 cores in four encounters, and of the nearest-node search
// over 64 spawn nodes.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "ai/ai_actor.h"
#include "core/debug/log.h"
#include "script/waypoint_path.h"
#include "world/core.h"
#include "world/spawn_encounter.h"
#include "world/spawn_node.h"
#include "world/world_services.h"

namespace {

// Times the spawn manager on a small level built by hand. Level fills the CSpawnManager singleton
// with nodes, encounters, cores and a few live actors, all reached through raw pointers, while its
// own vectors keep the nodes, paths, cores and actors alive. BenchActor stands in for a live unit
// and answers that it is ready whatever it is asked. Each benchmark holds one Level for its whole
// run, so the manager's state carries over from one iteration to the next.
class BenchActor final : public CAIActor {
 public:
  BenchActor() : CAIActor(0u) {}
  bool IsReady(uint32_t) const override { return true; }
};

class Level {
 public:
  static constexpr int kCores = 200;
  static constexpr int kLive = 16;
  static constexpr int kNodes = 64;

  Level() {
    SetLogLevel(LogLevel::Off);
    CSpawnManager& spawns = CSpawnManager::Get();
    spawns.Reset();
    for (int n = 0; n < kNodes; ++n) {
      paths_.push_back(std::make_unique<CWaypointPath>());
      paths_.back()->waypoints.resize(4);
      for (int w = 0; w < 4; ++w)
        paths_.back()->waypoints[static_cast<size_t>(w)].position =
            Vector3{static_cast<float>(n * 7 % 61), 0.0f, static_cast<float>(n * 13 % 59 + w)};
      nodes_.push_back(std::make_unique<CSpawnNode>());
      nodes_.back()->name_hash = 1000u + static_cast<uint32_t>(n);
      nodes_.back()->path = paths_.back().get();
      nodes_.back()->in_use = true;
      spawns.spawn_nodes.push_back(nodes_.back().get());
    }
    std::vector<CSpawnEncounter*> encounters;
    for (uint32_t e = 0; e < 4; ++e) {
      CSpawnEncounterParams params;
      params.name = 10 + e;
      params.priority = static_cast<int32_t>(e);
      params.min_value = 2;
      params.max_value = 8;
      // These hashes must match the name_hash values given to the nodes above. Neighbouring
      // encounters share a node: the first uses 1000 and 1001, the second 1001 and 1002.
      params.nodes = {1000u + e, 1001u + e};
      encounters.push_back(spawns.CreateEncounter(params));
      spawns.ActivateEncounter(params.name);
    }
    for (int c = 0; c < kCores; ++c) {
      cores_.push_back(std::make_unique<CCore>(5000u + static_cast<uint32_t>(c), nullptr));
      CCore* core = cores_.back().get();
      core->control_kind = kCoreControlSoldier;
      // Cores are dealt out in turn, 50 to each encounter. The first 16 are the live ones, so
      // every encounter starts with four units in the world, between its minimum of 2 and its
      // maximum of 8.
      CSpawnEncounter* encounter = encounters[static_cast<size_t>(c % 4)];
      encounter->members.push_back(core);
      spawns.AddCore(core);
      if (c < kLive) {
        actors_.push_back(std::make_unique<BenchActor>());
        // A live core has to be entered consistently in several places: its actor, its state, the
        // encounter that spawned it and the manager's live list.
        core->ai_actor = actors_.back().get();
        core->spawn_state = kCoreInWorld;
        core->spawning_encounter = encounter->name;
        spawns.live_actors.push_back(core->ai_actor);
      }
    }
  }
  // The destructor body runs before the member vectors are freed, so the manager is reset while
  // the objects it points to still exist.
  ~Level() { CSpawnManager::Get().Reset(); }

 private:
  std::vector<std::unique_ptr<CWaypointPath>> paths_;
  std::vector<std::unique_ptr<CSpawnNode>> nodes_;
  std::vector<std::unique_ptr<CCore>> cores_;
  std::vector<std::unique_ptr<BenchActor>> actors_;
};

void BM_SpawnFrameStepAtTheLimit(benchmark::State& state) {
  Level level;
  CSpawnManager& spawns = CSpawnManager::Get();
  for (auto _ : state) spawns.Update(0.033f, true);
  benchmark::DoNotOptimize(spawns.spawn_queue.size());
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SpawnFrameStepAtTheLimit);

void BM_FindNearestSpawnNode(benchmark::State& state) {
  Level level;
  const CSpawnManager& spawns = CSpawnManager::Get();
  float x = 0.0f;
  for (auto _ : state) {
    benchmark::DoNotOptimize(spawns.FindNearestSpawnNode(Vector3{x, 0.0f, 20.0f}, kAnyFaction));
    // The query point walks along x from 0 to 61 and then starts again, so the nearest node
    // differs between calls.
    x = x > 60.0f ? 0.0f : x + 1.0f;
  }
  // Items are nodes, not searches: one call counts as 64.
  state.SetItemsProcessed(state.iterations() * Level::kNodes);
}
BENCHMARK(BM_FindNearestSpawnNode);

}  // namespace
