// One decision round of twenty group soldiers whose goal trees carry every
// fighting branch: ten of each side, each holding the nearest soldier of the
// other side as his target, under four orders taken in turn (an area with
// its emplaced weapon, the sniper and the flight from a turret's aim; a
// random advance along a path with a normal engage; a sequential advance
// along it holding fire; an advance to cover at a sprint). Each soldier's
// tree is evaluated and run as the member's "UpdateGoal" callback does it;
// between rounds the action table takes its step. The sides stand 20 m
// apart, beyond the rules' close sight, so the advance branch decides: the
// engage, hold-fire, sniper and return-to-area leaves each take their
// members.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "ai/ai_soldier.h"
#include "ai/threat_list.h"
#include "core/debug/log.h"
#include "core/serial/serializable.h"
#include "core/text/crc_string.h"
#include "member_goal_level.h"
#include "script/npc/group_manager.h"
#include "script/npc/member_goals_advance.h"
#include "script/npc/member_goals_flee.h"
#include "script/npc/member_soldier.h"
#include "script/script_manager.h"
#include "script/waypoint_path.h"
#include "world/core.h"

namespace {

constexpr uint32_t kMembers = 20;
constexpr uint32_t kPathName = CrcStringConst("bench_lane");

// The four orders, taken in turn by the members.
COrderParams CombatOrder(uint32_t which) {
  COrderParams order;
  InitOrderParams(order);
  order.flee = kFleeFromVehicleAim;
  switch (which % 4) {
    case 0:
      order.hasArea = 1;
      // An upright box round (0, 0, 4).
      for (int k = 0; k < 4; ++k) order.areaTransform.At(k, k) = 1.0f;
      order.areaTransform.At(3, 2) = 4.0f;
      order.areaHalfExtents = Vector3{6.0f, 2.0f, 6.0f};
      order.useEmplacedWeapon = 1;
      order.engage = kEngageSniper;
      break;
    case 1:
      order.path = kPathName;
      order.advance = kAdvanceRandom;
      break;
    case 2:
      order.path = kPathName;
      order.advance = kAdvanceSequential;
      order.engage = kEngageNoFire;
      break;
    default:
      order.moveType = order_move::kSprint;
      break;
  }
  return order;
}

struct CombatLevel : BenchMemberLevel {
  CombatLevel() {
    CWaypointPath lane;
    lane.name_hash = kPathName;
    for (int i = 0; i < 4; ++i)
      lane.waypoints.push_back(CWaypoint{Vector3{float(i) * 3.0f, 0.0f, 6.0f}, Vector3{1, 0, 0}, 0});
    CScriptManager::Get().AddPath(std::move(lane));
    std::vector<CCore*> groups[2];
    for (uint32_t i = 0; i < kMembers; ++i) {
      const uint32_t side = i < kMembers / 2 ? 0u : 1u;
      const uint32_t rank = i % (kMembers / 2);
      CCore* core = AddMember(7000 + i, Vector3{float(rank) * 2.0f, 0.0f, side == 0 ? 0.0f : 20.0f});
      CAISoldier* soldier = soldiers.back();
      soldier->side = side;
      soldier->threat_list.hostile_mask = 1u << (1u - side);
      soldier->actor_flags |= kActorActive;
      groups[side].push_back(core);
      core->order = CombatOrder(rank);
    }
    CGroupManager::Get().CreateGroupAI(8000, groups[0]);
    CGroupManager::Get().CreateGroupAI(8001, groups[1]);
    // Each holds the soldier across from him as his target.
    for (uint32_t i = 0; i < kMembers; ++i) {
      const uint32_t across = (i + kMembers / 2) % kMembers;
      CAIThreatEntry entry;
      entry.Init(cores[i].get(), cores[across].get());
      soldiers[i]->threat_list.InsertAndShare(entry);
    }
  }
};

// A first round builds the trees: false unless each carries the six
// branches.
bool EveryTreeHasItsSixBranches(const CombatLevel& level) {
  for (CMemberSoldier* member : level.members) {
    if (member == nullptr) return false;
    member->UpdateGoal();
    int branches = 0;
    if (member->GoalRoot() != nullptr)
      for (const CMemberGoal* branch : member->GoalRoot()->Children()) branches += branch != nullptr ? 1 : 0;
    if (branches != 6) return false;
  }
  return true;
}

void BM_CombatGoalDecisionOfTwentyMembers(benchmark::State& state) {
  SetLogLevel(LogLevel::Off);
  CSerializable::ResetIds();
  CSerializable::SetIdsOn(true);
  {
    CombatLevel level;
    if (!EveryTreeHasItsSixBranches(level)) {
      state.SkipWithError("a member or a branch of his goal tree is missing");
    } else {
      level.RunDecisionRounds(state);
    }
  }
  SetLogLevel(LogLevel::Info);
}
BENCHMARK(BM_CombatGoalDecisionOfTwentyMembers);

}  // namespace
