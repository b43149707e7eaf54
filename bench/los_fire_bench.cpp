// The searches of the line-of-sight and clear-area actions outside a level,
// where every candidate is tried and refused: one soldier's full circle
// search round a target 10 away (60 candidates, each with its sight tests),
// and a team of five leaving a box by its four sides; and on the sample
// level "range" a player's smart fire order end to end: the order queued
// and acknowledged, its cover search, its children queued, then cancelled
// and its slots freed.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "ai/actions/ai_action_manager.h"
#include "ai/actions/soldier_actions.h"
#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "characters/human.h"
#include "core/debug/log.h"
#include "core/text/crc_string.h"
#include "placed_ai_soldier.h"
#include "rules/cover_query_cache.h"
#include "sample_level_entry.h"
#include "world/game_object.h"

namespace {

constexpr int kMembers = 5;

void BM_GetLOSFullCircleSearch(benchmark::State& state) {
  SetLogLevel(LogLevel::Off);
  CAIActionManager& table = CAIActionManager::Get();
  table.ResetForLevel();
  PlacedAISoldier placed;
  const Vector3 target{10.0f, 0.0f, 0.0f};
  CAISoldierGetLOSActionRequest request(&placed.soldier, target, nullptr, target, CAIActionHandle::None(), nullptr,
                                        0.0f, nullptr, nullptr, 0, -1.5f, nullptr, CAISoldierGetLOSAction::kMayMove);
  auto* action = static_cast<CAISoldierGetLOSAction*>(table.Find(CAISoldierGetLOSAction::Queue(request)));
  for (auto _ : state) {
    Vector3 out;
    uint32_t stance = 0;
    benchmark::DoNotOptimize(action->CircleSearch(out, stance));
  }
  state.SetItemsProcessed(state.iterations() * 60);
  table.Teardown();
  table.ResetForLevel();
}
BENCHMARK(BM_GetLOSFullCircleSearch);

void BM_ClearAreaExitSearchForFiveMembers(benchmark::State& state) {
  SetLogLevel(LogLevel::Off);
  CAIActionManager& table = CAIActionManager::Get();
  table.ResetForLevel();
  std::vector<std::unique_ptr<PlacedAISoldier>> members;
  for (int i = 0; i < kMembers; ++i) {
    members.push_back(std::make_unique<PlacedAISoldier>());
    members.back()->unit.SetPosition(Vector3{static_cast<float>(i), 0.0f, 1.0f});
  }
  Matrix44 area{};
  area.m[0] = area.m[5] = area.m[10] = area.m[15] = 1.0f;
  const Vector3 half{6.0f, 0.0f, 4.0f};
  for (auto _ : state) {
    for (auto& member : members) {
      CAISoldierClearAreaActionRequest request(&member->soldier, half, area, nullptr);
      benchmark::DoNotOptimize(CAISoldierClearAreaAction::Queue(request));
    }
    table.Step();
  }
  state.SetItemsProcessed(state.iterations() * kMembers);
  members.clear();
  table.Teardown();
  table.ResetForLevel();
}
BENCHMARK(BM_ClearAreaExitSearchForFiveMembers);

void BM_SmartFireOrderOnTheRange(benchmark::State& state) {
  SetLogLevel(LogLevel::Off);
  bench_support::SampleProgram program;
  if (!bench_support::EnterSampleLevel(state, program, "range")) return;
  CAITeam* alpha = CAIManager::Get().FindTeamByName(CrcStringConst("Alpha"));
  CAISoldier* soldier = alpha != nullptr ? alpha->GetLeaderSoldier() : nullptr;
  if (soldier == nullptr) {
    state.SkipWithError("no start soldier");
    return;
  }
  // He stands 3 south of the yard's low wall, within the cover search's
  // reach of it.
  auto* human = static_cast<CHuman*>(soldier->GetUnit());
  const Vector3 at{-1.0f, 0.0f, -3.0f};
  human->SetPositionAndHeading(at);
  human->SnapToGround(at);
  // The player's order at an enemy far across the yard, by the hut's east
  // end: cover first, the fire at the point. The cover search never takes a
  // place within 1.1 times the rules' leader range (16.5 on this level) of
  // the threat, so the enemy stands more than that from the wall's west
  // half, where the search finds its place.
  const Vector3 enemy{14.0f, 1.5f, 11.0f};
  constexpr uint32_t kPlayersOrder = CAISoldierSmartFireAction::kOptTakeCover |
                                     CAISoldierSmartFireAction::kOptNoLOSChild |
                                     CAISoldierSmartFireAction::kOptGetLOS | CAISoldierSmartFireAction::kOptAimAtPoint;
  CAIActionManager& table = CAIActionManager::Get();
  int64_t covered = 0;
  for (auto _ : state) {
    CCoverQueryCache::Get().Clear();
    CAISoldierSmartFireActionRequest request(soldier, enemy, 0, nullptr, 0.0f, 0, 0, nullptr, kPlayersOrder);
    const CAIActionHandle handle = CAISoldierSmartFireAction::Queue(request);
    auto* action = static_cast<CAISoldierSmartFireAction*>(table.Find(handle));
    if (action == nullptr) {
      state.SkipWithError("the order was refused");
      break;
    }
    soldier->AddAction(handle, kChannelKindCode, nullptr, false);
    benchmark::DoNotOptimize(action->Start());
    if (action->fire_action.IsNone()) {
      state.SkipWithError("no fire was queued");
      break;
    }
    covered += action->cover_state != 0 ? 1 : 0;
    action->Finish(kFinishInterrupted);
    // The lists let go of the order and its children, so the table frees
    // their slots.
    for (int list = 0; list < CAIActor::kListCount; ++list) {
      while (!soldier->List(list).IsEmpty()) soldier->PopAction(list);
    }
    table.Step();
  }
  // Every order here should find the wall's cover first: without it only the
  // plain fire (variant C) would be timed.
  if (state.iterations() > 0 && covered == 0) state.SkipWithError("no order found cover by the low wall");
  // The share of the orders that found cover first.
  state.counters["covered"] = benchmark::Counter(static_cast<double>(covered), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SmartFireOrderOnTheRange);

}  // namespace
