// A group member's point test on the sample level "outpost": the
// garrison's first soldier weighs 200 points of the yards with every test
// of the mask (covered, free, within his guts, hidden from and able to fire
// at his target, out of a turret's aim, inside his order's area), as his
// goals do when they look for a destination.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "core/debug/log.h"
#include "core/math/math_types.h"
#include "core/text/crc_string.h"
#include "sample_level_entry.h"
#include "script/npc/group_member_script.h"
#include "world/core.h"
#include "world/world_services.h"

namespace {

using bench_support::SampleProgram;

void BM_GroupMemberCheckPoint(benchmark::State& state) {
  SetLogLevel(LogLevel::Off);
  SampleProgram program;
  if (!bench_support::EnterSampleLevel(state, program)) return;
  const CCore* core = CSpawnManager::Get().FindCore(CrcStringConst("garrison_1"));
  const CGroupMemberScript* member = core != nullptr ? core->GetGroupMemberScript() : nullptr;
  if (member == nullptr) {
    state.SkipWithError("the garrison has no group member");
    return;
  }
  // Twenty by ten points a metre and a half apart over the south yard and
  // the building.
  std::vector<Vector3> points;
  for (int row = 0; row < 10; ++row)
    for (int column = 0; column < 20; ++column)
      points.push_back(Vector3{-15.0f + 1.5f * float(column), 0.0f, -6.0f + 1.5f * float(row)});
  uint64_t passed = 0;
  for (auto _ : state) {
    for (const Vector3& point : points) passed += member->CheckPoint(point, 0xF7u) ? 1 : 0;
  }
  benchmark::DoNotOptimize(passed);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(points.size()));
  SetLogLevel(LogLevel::Info);
}
BENCHMARK(BM_GroupMemberCheckPoint);

}  // namespace
