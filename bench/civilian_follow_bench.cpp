// Thirty-two civilians following one soldier on the sample level "outpost":
// each frame every follower's watch has run out and its leader has drifted
// beyond the follow distance, so every update cancels the civilian's walk,
// asks the take-cover search for a spot in cover near the leader (a query
// read for its answer only), falls back to a standing place when there is
// none and sends the civilian there. The table is stepped as the AI frame
// steps it, so the queries and the cut-short walks are dropped again.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "ai/actions/ai_action_manager.h"
#include "ai/actions/civilian_follow_action.h"
#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "core/debug/log.h"
#include "core/text/crc_string.h"
#include "placed_ai_soldier.h"
#include "rules/cover_query_cache.h"
#include "sample_level_entry.h"
#include "world/game_object.h"

namespace {

using bench_support::SampleProgram;

constexpr int kFollowers = 32;
// Followers updated between two steps of the table: each leaves a cover
// query and a walk behind until the step.
constexpr int kFollowersPerStep = 8;
constexpr float kFollowFrame = 0.033f;

void BM_CivilianFollowUpdatesWithCoverQueries(benchmark::State& state) {
  SetLogLevel(LogLevel::Off);
  SampleProgram program;
  if (!bench_support::EnterSampleLevel(state, program)) return;
  CAITeam* start = CAIManager::Get().FindTeamByName(CrcStringConst("Alpha"));
  CAISoldier* leader = start != nullptr ? start->GetLeaderSoldier() : nullptr;
  if (leader == nullptr || leader->GetUnit() == nullptr) {
    state.SkipWithError("no soldier to follow");
    return;
  }
  CAIActionManager& table = CAIActionManager::Get();
  const Vector3 centre = leader->GetPosition();
  std::vector<std::unique_ptr<PlacedAISoldier>> civilians;
  std::vector<CAIActionHandle> follows;
  for (int i = 0; i < kFollowers; ++i) {
    auto placed = std::make_unique<PlacedAISoldier>();
    const float dx = static_cast<float>(i % 8) - 3.5f;
    const float dz = static_cast<float>(i / 8) - 1.5f;
    placed->unit.SetPosition(Vector3{centre.x + dx, centre.y, centre.z + dz});
    CAICivilianFollowActionRequest request(&placed->soldier, leader->GetUnit(), 5.0f, false, 0u);
    const CAIActionHandle handle = CAICivilianFollowAction::Queue(request);
    if (handle.IsNone()) {
      state.SkipWithError("no room in the action table for the followers");
      return;
    }
    placed->soldier.AddAction(handle, kChannelKindCode, nullptr, false);
    follows.push_back(handle);
    civilians.push_back(std::move(placed));
  }
  // Everyone starts its first move.
  table.Step();
  int moves = 0;
  for (auto _ : state) {
    CCoverQueryCache::Get().Clear();
    for (int i = 0; i < kFollowers; ++i) {
      auto* follow = static_cast<CAICivilianFollowAction*>(table.Find(follows[static_cast<size_t>(i)]));
      if (follow == nullptr) {
        state.SkipWithError("a follower's action is gone");
        return;
      }
      // The watch is over and the leader is far from the last spot.
      follow->state = CAICivilianFollowAction::kWatching;
      follow->state_timer = -1.0f;
      follow->last_destination = Vector3{centre.x + 40.0f, centre.y, centre.z + 40.0f};
      benchmark::DoNotOptimize(follow->Update(kFollowFrame));
      if (follow->state == CAICivilianFollowAction::kMoving) ++moves;
      if ((i + 1) % kFollowersPerStep == 0) table.Step();
    }
  }
  state.SetItemsProcessed(state.iterations() * kFollowers);
  state.counters["moves"] = static_cast<double>(moves);
  for (auto& placed : civilians) placed->soldier.CancelActions(false, nullptr, false, 0, 1);
  table.Step();
  for (auto& placed : civilians)
    for (int list = 0; list < CAIActor::kListCount; ++list) placed->soldier.List(list).Clear();
  table.Step();
  civilians.clear();
}
BENCHMARK(BM_CivilianFollowUpdatesWithCoverQueries);

}  // namespace
