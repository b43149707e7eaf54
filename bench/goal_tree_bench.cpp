// One decision of twenty group soldiers: each soldier's goal tree is
// evaluated and run (the react goals walk the level's soldiers, the advance
// goal asks for its target, the idle goal walks its patrol and queues the
// move), as the member's "UpdateGoal" callback does it. Between rounds the
// action table takes its step, so the cancelled moves leave it.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "core/debug/log.h"
#include "core/serial/serializable.h"
#include "core/text/crc_string.h"
#include "member_goal_level.h"
#include "script/npc/group_manager.h"
#include "script/script_manager.h"
#include "script/waypoint_path.h"
#include "world/core.h"

namespace {

struct GoalLevel : BenchMemberLevel {
  GoalLevel() {
    CWaypointPath beat;
    beat.name_hash = CrcStringConst("bench_beat");
    for (int i = 0; i < 4; ++i)
      beat.waypoints.push_back(CWaypoint{Vector3{float(i % 2) * 6.0f, 0.0f, float(i / 2) * 6.0f}, Vector3{1, 0, 0}, 0});
    CScriptManager::Get().AddPath(std::move(beat));
    std::vector<CCore*> group;
    for (uint32_t i = 0; i < 20; ++i)
      group.push_back(AddMember(5000 + i, Vector3{float(i % 5) * 2.0f, 0.0f, float(i / 5) * 2.0f}));
    CGroupManager::Get().CreateGroupAI(6000, group);
    COrderParams order;
    order.idle = CrcStringConst("Patrol");
    order.idlePath = CrcStringConst("bench_beat");
    for (const auto& core : cores) core->order = order;
  }
};

void BM_GoalTreeDecisionOfTwentyMembers(benchmark::State& state) {
  SetLogLevel(LogLevel::Off);
  CSerializable::ResetIds();
  CSerializable::SetIdsOn(true);
  {
    GoalLevel level;
    level.RunDecisionRounds(state);
  }
  SetLogLevel(LogLevel::Info);
}
BENCHMARK(BM_GoalTreeDecisionOfTwentyMembers);

}  // namespace
