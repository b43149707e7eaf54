// The ray probe against the sample level's collision, and the start of a
// five-member team fire (fire points, corner search, children queued).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "ai/actions/ai_action_manager.h"
#include "ai/actions/ray_probe.h"
#include "ai/actions/team_actions.h"
#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "app/game_state.h"
#include "core/debug/log.h"
#include "core/text/crc_string.h"
#include "sample_program.h"
#include "world/game_object.h"

namespace {

using bench_support::EnterOutpost;
using bench_support::SampleProgram;


void BM_CastRayAlongDirectionSampleLevel(benchmark::State& state) {
  SetLogLevel(LogLevel::Off);
  SampleProgram program;
  if (!EnterOutpost(state, program)) return;
  // Eight directions from the yard: open ground, the bunker's walls, its
  // ramp.
  const Vector3 start{2.0f, 1.5f, 0.0f};
  std::vector<Vector3> directions;
  for (int i = 0; i < 8; ++i) {
    const float angle = static_cast<float>(i) * 0.785398f;
    directions.push_back(Vector3{std::sin(angle), 0.0f, std::cos(angle)});
  }
  Vector3 out;
  for (auto _ : state) {
    for (const Vector3& direction : directions) {
      bool clear = true;
      CastRayAlongDirection(start, direction, kProbeLength, out, &clear, false, false);
      benchmark::DoNotOptimize(out);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(directions.size()));
}
BENCHMARK(BM_CastRayAlongDirectionSampleLevel);

void BM_TeamFireStartFiveMembers(benchmark::State& state) {
  SetLogLevel(LogLevel::Off);
  SampleProgram program;
  if (!EnterOutpost(state, program)) return;
  CAIManager& ai = CAIManager::Get();
  // The player's fire team Alpha, the level's five start soldiers west of
  // the yard, taken into a team of the benchmark's own in slots 0 to 4.
  CAITeam* start = ai.FindTeamByName(CrcStringConst("Alpha"));
  if (start == nullptr) {
    state.SkipWithError("no fire team Alpha");
    return;
  }
  std::vector<CAISoldier*> soldiers;
  start->ForEachMemberSoldier([&](CAIActor* member) {
    if (soldiers.size() < 5) soldiers.push_back(static_cast<CAISoldier*>(member));
  });
  const uint32_t name = CrcStringConst("Bench");
  for (CAISoldier* soldier : soldiers) ai.AddSoldierToTeam(soldier, name, false, false, true);
  CAITeam* team = ai.FindTeamByName(name);
  if (team == nullptr || soldiers.size() < 5) {
    state.SkipWithError("no team of five");
    return;
  }
  CAIPositionRecord slots[5];
  for (size_t i = 0; i < soldiers.size(); ++i) {
    soldiers[i]->fire_team_slot = static_cast<int32_t>(i);
    soldiers[i]->GetUnit()->SetPosition(Vector3{-5.2f - 0.6f * static_cast<float>(i), 0.0f, 2.8f});
    slots[i].position = soldiers[i]->GetEyePosition();
    slots[i].facing = Vector3{0.0f, 0.0f, 1.0f};
    slots[i].object = soldiers[i]->GetUnit();
    slots[i].flags = kFireSlotData | kFireSlotFires;
  }
  team->leader = soldiers[0]->GetUnit();
  CAIActionManager& table = CAIActionManager::Get();
  for (auto _ : state) {
    CAITarget goal;
    CAITeamFireActionRequest request(team, goal, nullptr, nullptr, nullptr, nullptr, 0, slots, kTeamFireCorner);
    auto* fire = static_cast<CAITeamFireAction*>(table.Find(CAITeamFireAction::Queue(request)));
    fire->Start();
    benchmark::DoNotOptimize(fire->children.Count());
    state.PauseTiming();
    // The order is cancelled and its actions dropped again.
    fire->Finish(kFinishInterrupted);
    team->CancelActions(false, nullptr, false, 0, 1);
    for (CAISoldier* soldier : soldiers) soldier->CancelActions(false, nullptr, false, 0, 1);
    for (int frame = 0; frame < 3; ++frame) {
      table.Step();
      team->Update(0.033f);
    }
    table.Step();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_TeamFireStartFiveMembers);

}  // namespace
