// One search walk of a garrison soldier on the sample level "outpost": the
// path through the real navigation world from his post toward the squad's
// start, the wall classification of each of its points, the stop where he
// looks round and the walk and look-round actions queued (cancelled by the
// next search; the action table takes its step between rounds).
#include <benchmark/benchmark.h>

#include "ai/actions/ai_action_manager.h"
#include "ai/ai_actor.h"
#include "core/debug/log.h"
#include "core/text/crc_string.h"
#include "sample_level_entry.h"
#include "sample_program.h"
#include "script/npc/member_soldier.h"
#include "world/core.h"
#include "world/world_services.h"

namespace {

using bench_support::EnterSampleLevel;
using bench_support::SampleProgram;

void BM_SearchTowardOnTheOutpost(benchmark::State& state) {
  SampleProgram program;
  if (!EnterSampleLevel(state, program)) return;
  CCore* core = CSpawnManager::Get().FindCore(CrcString(0, "garrison_1"));
  auto* member = core != nullptr ? dynamic_cast<CMemberSoldier*>(core->GetGroupMemberScript()) : nullptr;
  const CCore* squad = CSpawnManager::Get().FindCore(CrcString(0, "soldier_a"));
  const CAIActor* target = squad != nullptr ? squad->GetAISoldier() : nullptr;
  if (member == nullptr || target == nullptr) {
    state.SkipWithError("the outpost has no garrison_1 member soldier or no soldier_a");
    return;
  }
  const Vector3 toward = target->GetPosition();
  SetLogLevel(LogLevel::Off);
  int64_t under_way = 0;
  for (auto _ : state) {
    if (member->SearchToward(toward)) ++under_way;
    CAIActionManager::Get().Step();
  }
  SetLogLevel(LogLevel::Info);
  state.counters["under_way"] = static_cast<double>(under_way) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SearchTowardOnTheOutpost);

}  // namespace
