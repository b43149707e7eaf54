// The soldier take-cover search on the sample level "outpost": a soldier in
// the yard looks for cover from a threat across the field behind the
// sandbag wall (cells gathered and scored, spots along the wall tested
// against the threat), with the cover code's query cache emptied each time
// so every exposure is worked out.
#include <benchmark/benchmark.h>

#include "ai/actions/ai_action_manager.h"
#include "ai/actions/soldier_take_cover_action.h"
#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "characters/human.h"
#include "core/debug/log.h"
#include "core/text/crc_string.h"
#include "rules/cover_query_cache.h"
#include "sample_level_entry.h"
#include "world/game_object.h"

namespace {

using bench_support::SampleProgram;

void BM_TakeCoverSearchSampleLevel(benchmark::State& state) {
  SetLogLevel(LogLevel::Off);
  SampleProgram program;
  if (!bench_support::EnterSampleLevel(state, program)) return;
  CAITeam* start = CAIManager::Get().FindTeamByName(CrcStringConst("Alpha"));
  CAISoldier* soldier = start != nullptr ? start->GetLeaderSoldier() : nullptr;
  if (soldier == nullptr) {
    state.SkipWithError("no start soldier");
    return;
  }
  auto* human = static_cast<CHuman*>(soldier->GetUnit());
  const Vector3 at{-8.0f, 0.0f, -3.0f};
  human->SetPositionAndHeading(at);
  human->SnapToGround(at);
  const Vector3 threat{-6.0f, 1.6f, -27.0f};
  CAISoldierTakeCoverActionRequest request(soldier, CAISearchRegion::Circle(6.5f), 0, nullptr, nullptr,
                                           CAISoldierTakeCoverActionRequest::kAnyCover, 0, 0, 0, nullptr,
                                           nullptr, 0, 0, &threat, CAISoldierTakeCoverActionRequest::kModeNone,
                                           0, 0.0f, 0);
  auto* cover = static_cast<CAISoldierTakeCoverAction*>(
      CAIActionManager::Get().Find(CAISoldierTakeCoverAction::Queue(request)));
  if (cover == nullptr || (cover->state & CAISoldierTakeCoverAction::kMustMove) == 0) {
    state.SkipWithError("no cover found behind the sandbags");
    return;
  }
  for (auto _ : state) {
    CCoverQueryCache::Get().Clear();
    const bool found = cover->FindCover(nullptr, nullptr, false, false, &threat);
    benchmark::DoNotOptimize(found);
    benchmark::DoNotOptimize(cover->cover_point);
  }
}
BENCHMARK(BM_TakeCoverSearchSampleLevel);

}  // namespace
