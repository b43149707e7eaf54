// The cover of a portal on the sample level "outpost": Alpha's order onto
// the field's stair opening held by one cover-portal action, whose portal
// search (the nearest wall, the staircase beyond, the tower's edge across it
// and the stack side) and stack-point choice (both corners moved to a usable
// spot, their regions and nearest walls) run again each iteration.
#include <benchmark/benchmark.h>

#include "ai/actions/ai_action_manager.h"
#include "ai/actions/team_action_requests.h"
#include "ai/actions/team_cover_portal_action.h"
#include "ai/ai_manager.h"
#include "ai/ai_team.h"
#include "ai/nav/nav_cell.h"
#include "ai/nav/nav_world.h"
#include "core/debug/log.h"
#include "core/text/crc_string.h"
#include "sample_level_entry.h"

namespace {

using bench_support::SampleProgram;

constexpr uint32_t kAlpha = CrcStringConst("Alpha");
// Beside the stair opening at the field's east end, where the pad script's
// order lands.
constexpr Vector3 kBesideTheStairs{19.2f, 0.0f, -16.0f};

// On the entered level, Alpha's cover of the stair opening, queued and not
// started (the team keeps its own actions); null, with the benchmark
// skipped, when the level or the opening is missing.
CAITeamCoverPortalAction* QueueStairCover(benchmark::State& state, SampleProgram& program, CAITarget& goal) {
  SetLogLevel(LogLevel::Off);
  if (!bench_support::EnterSampleLevel(state, program)) return nullptr;
  CAITeam* team = CAIManager::Get().FindTeamByName(kAlpha);
  if (team == nullptr) {
    state.SkipWithError("no Alpha");
    return nullptr;
  }
  const Vector4 at{kBesideTheStairs.x, kBesideTheStairs.y, kBesideTheStairs.z, 1.0f};
  CNavCell* cell = nullptr;
  CNavWorld::FindNearestPoint(CNavWorld::Get(), nullptr, &at, nullptr, nullptr, nullptr, nullptr, &cell, nullptr,
                              nullptr, nullptr);
  if (cell == nullptr || !cell->IsStairPortal()) {
    state.SkipWithError("no stair opening beside the point");
    return nullptr;
  }
  goal.Reset();
  goal.point = kBesideTheStairs;
  goal.cell = cell;
  goal.kind = 5;
  CAITeamCoverPortalActionRequest request(team, goal, false);
  auto* action =
      static_cast<CAITeamCoverPortalAction*>(CAIActionManager::Get().Find(CAITeamCoverPortalAction::Queue(request)));
  if (action == nullptr) state.SkipWithError("the cover of the stair opening was not queued");
  return action;
}

void BM_PortalFindPortalSampleLevel(benchmark::State& state) {
  SampleProgram program;
  CAITarget goal;
  CAITeamCoverPortalAction* action = QueueStairCover(state, program, goal);
  if (action == nullptr) return;
  for (auto _ : state) {
    // The search re-aims the goal: each run starts from the order's own.
    action->GetRequest().goal = goal;
    benchmark::DoNotOptimize(action->FindPortal());
  }
  action->Finish(1);
}
BENCHMARK(BM_PortalFindPortalSampleLevel);

void BM_PortalChooseStackPointSampleLevel(benchmark::State& state) {
  SampleProgram program;
  CAITarget goal;
  CAITeamCoverPortalAction* action = QueueStairCover(state, program, goal);
  if (action == nullptr) return;
  const CNavCell* far_edge = action->portal_cell;
  const CNavCell* beside = action->GetRequest().goal.cell;
  for (auto _ : state) {
    CAITeamCoverPortalAction::StackChoice choice;
    benchmark::DoNotOptimize(action->ChooseStackPoint(far_edge, beside, false, choice));
    benchmark::DoNotOptimize(choice);
  }
  action->Finish(1);
}
BENCHMARK(BM_PortalChooseStackPointSampleLevel);

}  // namespace
