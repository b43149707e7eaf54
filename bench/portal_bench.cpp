// The cover of a portal on the sample level "outpost": Alpha's order onto
// the field's stair opening held by one cover-portal action, whose portal
// search (the nearest wall, the staircase beyond, the tower's edge across it
// and the stack side) and stack-point choice (both corners moved to a usable
// spot, their regions and nearest walls) run again each iteration. The same
// two on a doorway: a hall that opens through a one-metre doorway region
// into an indoor room, a team of three in the hall.
#include <benchmark/benchmark.h>

#include "ai/actions/ai_action_manager.h"
#include "ai/actions/team_action_requests.h"
#include "ai/actions/team_cover_portal_action.h"
#include "ai/ai_manager.h"
#include "ai/ai_team.h"
#include "ai/nav/nav_cell.h"
#include "ai/nav/nav_region.h"
#include "ai/nav/nav_world.h"
#include "core/debug/log.h"
#include "core/text/crc_string.h"
#include "sample_level_entry.h"
#include "team_on_nav_source.h"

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

// The portal search of the queued cover, each run from the order's own
// goal (the search re-aims it).
void FindPortalEachRun(benchmark::State& state, CAITeamCoverPortalAction* action, const CAITarget& goal) {
  for (auto _ : state) {
    action->GetRequest().goal = goal;
    benchmark::DoNotOptimize(action->FindPortal());
  }
}

// The stack-point choice of the queued cover beside the edge it found.
void ChooseStackPointEachRun(benchmark::State& state, CAITeamCoverPortalAction* action) {
  const CNavCell* far_edge = action->portal_cell;
  const CNavCell* beside = action->GetRequest().goal.cell;
  for (auto _ : state) {
    CAITeamCoverPortalAction::StackChoice choice;
    benchmark::DoNotOptimize(action->ChooseStackPoint(far_edge, beside, false, choice));
    benchmark::DoNotOptimize(choice);
  }
}

void BM_PortalFindPortalSampleLevel(benchmark::State& state) {
  SampleProgram program;
  CAITarget goal;
  CAITeamCoverPortalAction* action = QueueStairCover(state, program, goal);
  if (action == nullptr) return;
  FindPortalEachRun(state, action, goal);
  action->Finish(1);
}
BENCHMARK(BM_PortalFindPortalSampleLevel);

void BM_PortalChooseStackPointSampleLevel(benchmark::State& state) {
  SampleProgram program;
  CAITarget goal;
  CAITeamCoverPortalAction* action = QueueStairCover(state, program, goal);
  if (action == nullptr) return;
  ChooseStackPointEachRun(state, action);
  action->Finish(1);
}
BENCHMARK(BM_PortalChooseStackPointSampleLevel);

// Hall (x 0..10, z 0..10) opens at x = 10, z 4..6 into Door (x 10..11),
// which opens into Room (indoor, x 11..21).
constexpr const char* kDoorway = R"(
region Hall height 0
  corner 0 0
  corner 10 0
  corner 10 4 flags 0x100
  corner 10 6
  corner 10 10
  corner 0 10
end
region Door height 0
  corner 10 4
  corner 11 4
  corner 11 6 flags 0x1
  corner 10 6
end
region Room height 0 flags 0x2
  corner 11 0
  corner 21 0
  corner 21 10
  corner 11 10
  corner 11 6 flags 0x1
  corner 11 4
end
)";

// The doorway level with a team of three in the hall, west of the doorway,
// and the team's cover of the doorway queued and not started.
class TeamAtADoorway : public TeamOnNavSource {
 public:
  TeamAtADoorway()
      : TeamOnNavSource(kDoorway, {{Vector3{5, 0, 2}, 4}, {Vector3{5, 0, 3}, 3}, {Vector3{5, 0, 4}, 2}}) {
    CNavRegion* hall = CNavWorld::FindRegionById(CNavWorld::Get(), CrcString(0, "Hall"));
    CNavCell* door = nullptr;
    for (int i = 0; hall != nullptr && i < hall->GetCellCount(); ++i)
      if ((hall->GetCell(i)->CellFlags() & 0x100) != 0) door = hall->GetCell(i);
    if (door == nullptr) return;
    goal_.Reset();
    goal_.point = Vector3{9.8f, 0.0f, 5.0f};
    goal_.cell = door;
    goal_.kind = 5;
    CAITeamCoverPortalActionRequest request(Team(), goal_, false);
    action_ = static_cast<CAITeamCoverPortalAction*>(
        CAIActionManager::Get().Find(CAITeamCoverPortalAction::Queue(request)));
  }
  ~TeamAtADoorway() {
    if (action_ != nullptr) action_->Finish(1);
  }
  // The cover, or null with the benchmark skipped when it was not queued.
  CAITeamCoverPortalAction* Action(benchmark::State& state) const {
    if (action_ == nullptr) state.SkipWithError("the cover of the doorway was not queued");
    return action_;
  }
  const CAITarget& Goal() const { return goal_; }

 private:
  CAITarget goal_;
  CAITeamCoverPortalAction* action_ = nullptr;
};

void BM_PortalFindPortalDoorway(benchmark::State& state) {
  TeamAtADoorway doorway;
  CAITeamCoverPortalAction* action = doorway.Action(state);
  if (action == nullptr) return;
  action->GetRequest().goal = doorway.Goal();
  if (!action->FindPortal() || action->portal_object == nullptr) {
    state.SkipWithError("no doorway region found beyond the hall's door");
    return;
  }
  FindPortalEachRun(state, action, doorway.Goal());
}
BENCHMARK(BM_PortalFindPortalDoorway);

void BM_PortalChooseStackPointDoorway(benchmark::State& state) {
  TeamAtADoorway doorway;
  CAITeamCoverPortalAction* action = doorway.Action(state);
  if (action == nullptr) return;
  ChooseStackPointEachRun(state, action);
}
BENCHMARK(BM_PortalChooseStackPointDoorway);

}  // namespace
