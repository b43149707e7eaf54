// The reactions of twenty group soldiers, ten of each side facing each other
// 8 m apart under orders without goals (they act through their reactions
// alone):
// - the trigger set-up: each member arms his down, enemy-close and flanked
//   reactions and his next look round, then they are cancelled again;
// - one reaction round: each member arms his enemy-close reaction, the
//   script manager takes one step as long as the trigger's test period (the
//   triggers test the sight between the sides), each member's enemy-close
//   callback runs his handler (it fires at the enemy it names or, naming
//   none, looks for cover, and arms the next look round), then the action
//   table takes its step.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "ai/actions/ai_action_manager.h"
#include "ai/ai_soldier.h"
#include "ai/threat_list.h"
#include "core/debug/log.h"
#include "core/serial/serializable.h"
#include "member_goal_level.h"
#include "script/npc/group_manager.h"
#include "script/npc/member_soldier.h"
#include "script/script_manager.h"
#include "script/sight_triggers.h"
#include "world/core.h"

namespace {

constexpr uint32_t kSide = 10;

struct ReactionLevel : BenchMemberLevel {
  ReactionLevel() {
    std::vector<CCore*> sides[2];
    for (uint32_t i = 0; i < 2 * kSide; ++i) {
      const uint32_t side = i / kSide;
      CCore* core = AddMember(9000 + i, Vector3{float(i % kSide) * 2.0f, 0.0f, side == 0 ? 0.0f : 8.0f});
      CAISoldier* soldier = soldiers.back();
      soldier->side = side;
      soldier->threat_list.hostile_mask = 1u << (1u - side);
      soldier->actor_flags |= kActorActive;
      COrderParams order;
      InitOrderParams(order);
      order.goalsEnabled = 0;
      core->order = order;
      sides[side].push_back(core);
    }
    CGroupManager::Get().CreateGroupAI(9100, sides[0]);
    CGroupManager::Get().CreateGroupAI(9101, sides[1]);
  }
  // Whether the callback waits, not cancelled, for every member.
  bool EveryMemberAwaits(uint32_t callback) const {
    CScriptManager& scripts = CScriptManager::Get();
    for (const CMemberSoldier* member : members) {
      bool found = false;
      for (const CPendingCallback* p = scripts.NextPendingCallbackOf(nullptr, member); p != nullptr && !found;
           p = scripts.NextPendingCallbackOf(p, member))
        found = p->cancelled == 0 && p->bound.GetHash() == callback;
      if (member == nullptr || !found) return false;
    }
    return true;
  }
  void CancelAll() {
    for (CMemberSoldier* member : members) CScriptManager::Get().CancelEntriesFor(member);
    CScriptManager::Get().RemoveCancelledCallbacks();
  }
};

void BM_MemberReactionTriggerSetUpOfTwentyMembers(benchmark::State& state) {
  SetLogLevel(LogLevel::Off);
  CSerializable::ResetIds();
  CSerializable::SetIdsOn(true);
  {
    ReactionLevel level;
    for (auto _ : state) {
      for (CMemberSoldier* member : level.members) {
        member->ArmDown();
        member->ArmEnemyClose();
        member->ArmFlanked();
        member->ArmIdle(0.5f);
      }
      state.PauseTiming();
      const bool armed = level.EveryMemberAwaits(CMemberSoldier::kOnEnemyCloseCallback);
      level.CancelAll();
      state.ResumeTiming();
      if (!armed) {
        state.SkipWithError("a member's enemy-close reaction was not armed");
        break;
      }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(level.members.size()));
  }
  SetLogLevel(LogLevel::Info);
}
BENCHMARK(BM_MemberReactionTriggerSetUpOfTwentyMembers);

void BM_MemberReactionRoundOfTwentyMembers(benchmark::State& state) {
  SetLogLevel(LogLevel::Off);
  CSerializable::ResetIds();
  CSerializable::SetIdsOn(true);
  {
    ReactionLevel level;
    for (auto _ : state) {
      for (CMemberSoldier* member : level.members) member->ArmEnemyClose();
      CScriptManager::Get().Update(CLDRTrigger::kPeriod);
      for (CMemberSoldier* member : level.members) member->OnEnemyClose();
      CAIActionManager::Get().Step();
      state.PauseTiming();
      // Each handler ran and armed his next look round.
      const bool reacted = level.EveryMemberAwaits(CMemberSoldier::kOnIdleCallback);
      level.CancelAll();
      state.ResumeTiming();
      if (!reacted) {
        state.SkipWithError("a member did not react to the enemy across from him");
        break;
      }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(level.members.size()));
  }
  SetLogLevel(LogLevel::Info);
}
BENCHMARK(BM_MemberReactionRoundOfTwentyMembers);

}  // namespace
