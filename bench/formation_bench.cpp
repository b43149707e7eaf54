// Formations on the sample level "outpost": each placement kind where it
// belongs (the wedge, square and ring in the yard, the file along the west
// room's wall, the doorway split and the door stack at its door), the ring
// in its worst case (a point in the wall's corner, where slots search every
// ring), the start of a team move in formation, and the move order end to
// end (the message handler, destination, split and queued action).
#include <benchmark/benchmark.h>

#include "ai/actions/ai_action_manager.h"
#include "ai/actions/team_actions.h"
#include "ai/actor_handle.h"
#include "ai/ai_manager.h"
#include "ai/ai_team.h"
#include "ai/formation.h"
#include "ai/formation_placement.h"
#include "ai/formation_plan.h"
#include "ai/nav/nav_world.h"
#include "app/game_state.h"
#include "core/debug/log.h"
#include "core/text/crc_string.h"
#include "net/game_order_messages.h"
#include "sample_program.h"

namespace {

using bench_support::EnterOutpost;
using bench_support::SampleProgram;

constexpr uint32_t kAlpha = CrcStringConst("Alpha");


CNavCell* NearestWall(const Vector3& point) {
  const Vector4 at{point.x, point.y, point.z, 1.0f};
  CNavCell* cell = nullptr;
  CNavWorld::FindNearestPoint(CNavWorld::Get(), nullptr, &at, nullptr, nullptr, nullptr, nullptr, &cell, nullptr,
                              nullptr, nullptr);
  return cell;
}

// One placement kind: 4 wedge, 5 square, 7 ring, 2 file at the wall,
// 3 doorway split, 6 door stack, 1 line behind the sandbags' cover line,
// 9 the places of the west room; the argument's second value picks the
// worst-case point for the ring.
void BM_FormationPlacementSampleLevel(benchmark::State& state) {
  SetLogLevel(LogLevel::Off);
  SampleProgram program;
  if (!EnterOutpost(state, program)) return;
  const int32_t kind = static_cast<int32_t>(state.range(0));
  const bool worst = state.range(1) != 0;
  const Vector3 heading{0.0f, 0.0f, 1.0f};
  Vector3 point{0.0f, 0.0f, -2.0f};
  if (kind == 2) point = Vector3{-6.5f, 0.0f, 3.5f};
  if (kind == 3 || kind == 6) point = Vector3{-4.0f, 0.0f, 3.5f};
  if (kind == 1) point = Vector3{-5.0f, 0.0f, -7.5f};
  if (kind == 9) point = Vector3{-4.0f, 0.0f, 8.0f};
  if (worst) point = Vector3{-7.9f, 0.0f, 3.9f};
  const CNavCell* edge = NearestWall(point);
  if ((kind == 1 || kind == 2 || kind == 3 || kind == 6) && edge == nullptr) {
    state.SkipWithError("no wall near the point");
    return;
  }
  int assigned = 0;
  for (auto _ : state) {
    CAIFormation formation;
    formation.Setup(false, false, 0, kind, heading, heading);
    switch (kind) {
      case 4: AIFormationPlaceKind4(formation, point, heading); break;
      case 5: AIFormationPlaceKind5(formation, point, edge); break;
      case 7: AIFormationPlaceKind7(formation, point, heading); break;
      case 2: AIFormationPlaceKind2(formation, point, heading, heading, 0.5f, false, false, edge); break;
      case 1: {
        Vector3 at = point;
        AIFormationPlaceKind1(formation, edge, edge->CoverSegment(), heading, heading, false, true, at);
        break;
      }
      case 9: AIFormationPlaceKind9(formation, point); break;
      case 3: AIFormationPlaceKind3(formation, point, heading, heading, 0.5f, false, edge); break;
      default: AIFormationPlaceKind6(formation, point, heading, heading, 0.5f, false, false, edge); break;
    }
    for (uint8_t slot : formation.assigned) assigned += slot;
    benchmark::DoNotOptimize(formation);
  }
  benchmark::DoNotOptimize(assigned);
  AIInvalidateFormationPlans();
}
BENCHMARK(BM_FormationPlacementSampleLevel)
    ->ArgNames({"kind", "worst"})
    ->Args({4, 0})
    ->Args({5, 0})
    ->Args({7, 0})
    ->Args({2, 0})
    ->Args({3, 0})
    ->Args({6, 0})
    ->Args({1, 0})
    ->Args({9, 0})
    ->Args({7, 1});

// The team's formation at a point by the ground found there (no plan).
void BM_FormationAtPointSampleLevel(benchmark::State& state) {
  SetLogLevel(LogLevel::Off);
  SampleProgram program;
  if (!EnterOutpost(state, program)) return;
  CAITeam* team = CAIManager::Get().FindTeamByName(kAlpha);
  if (team == nullptr) {
    state.SkipWithError("no Alpha");
    return;
  }
  const uint32_t handle = CActorHandle::FromActor(team);
  const Vector3 points[3] = {{0.0f, 0.0f, -2.0f}, {-6.5f, 0.0f, 3.5f}, {-4.0f, 0.0f, 3.5f}};
  for (auto _ : state) {
    for (const Vector3& point : points) {
      CAIFormation formation;
      AIComputeFormationAtPoint(formation, handle, point, nullptr, nullptr, nullptr, false);
      benchmark::DoNotOptimize(formation);
    }
  }
  state.SetItemsProcessed(state.iterations() * 3);
}
BENCHMARK(BM_FormationAtPointSampleLevel);

// The move order as the game-message layer hands it over: Alpha sent to the
// yard and back, each order queued and the table stepped once (the team
// move's start).
void BM_OnMoveOrderSampleLevel(benchmark::State& state) {
  SetLogLevel(LogLevel::Off);
  SampleProgram program;
  if (!EnterOutpost(state, program)) return;
  if (CAIManager::Get().FindTeamByName(kAlpha) == nullptr) {
    state.SkipWithError("no Alpha");
    return;
  }
  TeamMoveOrderMessage order;
  order.team = kAlpha;
  order.buddy = -1;
  const Vector3 destinations[2] = {{-10.0f, 0.0f, -2.0f}, {-6.5f, 0.0f, 3.0f}};
  int turn = 0;
  for (auto _ : state) {
    order.destination = destinations[turn++ & 1];
    benchmark::DoNotOptimize(CAIManager::Get().OnMoveOrder(order));
    CAIActionManager::Get().Step();
  }
}
BENCHMARK(BM_OnMoveOrderSampleLevel);

}  // namespace
