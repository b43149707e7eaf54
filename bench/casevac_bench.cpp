// Carrying the wounded on the sample level "outpost": the ring round a
// casualty with the carrier's side beside him (its approach remembered
// between calls forgotten each time, so every call plans it), and the
// evacuation's line across the way to the yard's drop, planned by a local
// request.
#include <benchmark/benchmark.h>

#include "ai/actions/ai_action_manager.h"
#include "ai/actions/team_casevac_action.h"
#include "ai/actor_handle.h"
#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "ai/carry_planning.h"
#include "ai/formation.h"
#include "characters/human.h"
#include "characters/soldier.h"
#include "core/debug/log.h"
#include "core/text/crc_string.h"
#include "rules/rules_services.h"
#include "sample_program.h"
#include "script/manual_trigger.h"
#include "script/script_manager.h"
#include "world/world_services.h"

namespace {

using bench_support::EnterOutpost;
using bench_support::SampleDrives;
using bench_support::SampleProgram;

constexpr uint32_t kCasevacBenchAlpha = CrcStringConst("Alpha");

CAISoldier* CasevacBenchSoldier(const char* name) {
  const uint32_t hash = CrcString(0, name);
  for (CHuman* human : CWorldRegistry::Get().characters)
    if (human->IsType(kTypeCSoldier) && human->NameHash() == hash)
      return static_cast<CSoldier*>(human)->AISoldierOfUnit();
  return nullptr;
}

void BM_AIPlanCarryFormation(benchmark::State& state) {
  SetLogLevel(LogLevel::Off);
  SampleProgram program;
  if (!EnterOutpost(state, program)) return;
  CAITeam* alpha = CAIManager::Get().FindTeamByName(kCasevacBenchAlpha);
  CAISoldier* casualty = CasevacBenchSoldier("soldier_c");
  CAISoldier* carrier = CasevacBenchSoldier("soldier_b");
  if (alpha == nullptr || casualty == nullptr || carrier == nullptr) {
    state.SkipWithError("no Alpha, soldier_c or soldier_b");
    return;
  }
  const Vector3 target = casualty->GetPosition();
  int32_t sides = 0;
  for (auto _ : state) {
    AIResetCarryApproachCache();
    CAIFormation formation;
    int32_t side = 0;
    AIPlanCarryFormation(alpha, -1, false, target, formation, side, casualty, carrier);
    sides += side;
    benchmark::DoNotOptimize(formation);
  }
  benchmark::DoNotOptimize(sides);
  AIResetCarryApproachCache();
}
BENCHMARK(BM_AIPlanCarryFormation);

// A local evacuation request for Alpha at a drop in the yard: the checks
// of what the team needs and the line of free spots, one a member.
void BM_AITeamCasevacPlanFormation(benchmark::State& state) {
  SetLogLevel(LogLevel::Off);
  SampleProgram program;
  if (!EnterOutpost(state, program)) return;
  CAITeam* alpha = CAIManager::Get().FindTeamByName(kCasevacBenchAlpha);
  if (alpha == nullptr) {
    state.SkipWithError("no Alpha");
    return;
  }
  CCasevacDrop drop;
  drop.faction = alpha->GetLeaderSoldier()->GetUnit()->faction_hash;
  drop.position = Vector3{-10.0f, 0.0f, -2.0f};
  drop.radius = 4.0f;
  drop.active = 1;
  drop.unlimited = 1;
  // It holds rounds of every kind; the team, ten rounds short below, needs
  // them.
  for (int32_t& count : drop.ammo_counts) count = 100;
  const int32_t id = CCasevacManager::Get().RegisterDrop(drop);
  if (id < 0 || alpha->GetAmmoPool() == nullptr) {
    state.SkipWithError("no drop or no pool");
    return;
  }
  alpha->GetAmmoPool()->Consume(0, 10);
  CAITarget target;
  target.Reset();
  target.flags |= kTargetCasevac | kTargetLocal;
  target.point = drop.position;
  int planned = 0;
  for (auto _ : state) {
    CAITeamCASEVACActionRequest request(alpha, target, static_cast<uint32_t>(id));
    const CAIActionHandle handle = CAITeamCASEVACAction::Queue(request);
    planned += CAIActionManager::Get().Find(handle) != nullptr;
    CAIActionManager::Get().Step();
  }
  if (planned == 0) state.SkipWithError("the evacuation was never planned");
  benchmark::DoNotOptimize(planned);
}
BENCHMARK(BM_AITeamCasevacPlanFormation);

// The HUD's draw of the casualty-evacuation markers on "range" once its
// supply drop is out and the markers have risen: the drop's icon placed,
// advanced and drawn into the level's (headless) renderer.
void BM_CasevacMarkerDraw(benchmark::State& state) {
  SetLogLevel(LogLevel::Off);
  SampleProgram program;
  if (!SampleDrives::Get().Ok() || !program.Ok()) {
    state.SkipWithError("no sample data");
    return;
  }
  SampleProgram::Enter("range", "Game");
  if (CGameState::Get().FramesSinceEnter() != 1) {
    state.SkipWithError("the level did not load");
    return;
  }
  // The level's manual trigger is made when first asked for.
  constexpr uint32_t kDropOn = CrcStringConst("range_casevac_on");
  CScriptManager::Get().GetTrigger(kDropOn);
  CManualTrigger::SetByName(kDropOn, true, 0);
  for (int frame = 0; frame < 60; ++frame) CAppStateManager::Get().Step();
  CCasevacManager& manager = CCasevacManager::Get();
  if (manager.DropCount() != 1 || manager.DrawMarkers(0.033f) != 1) {
    state.SkipWithError("the range's drop is not out or its marker not drawn");
    return;
  }
  int drawn = 0;
  for (auto _ : state) drawn += manager.DrawMarkers(0.033f);
  benchmark::DoNotOptimize(drawn);
}
BENCHMARK(BM_CasevacMarkerDraw);

}  // namespace
