// A five-member fire team's fire order starting: the team fire action's
// start (fire points, a soldier fire action per member, the team
// line-of-sight child) and that child's start (the members ordered, one
// soldier line-of-sight action each), then the order cancelled and the
// table stepped clear again.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "ai/actions/ai_action_manager.h"
#include "ai/actions/team_actions.h"
#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_squad.h"
#include "ai/ai_team.h"
#include "core/debug/log.h"
#include "core/text/crc_string.h"
#include "world/game_object.h"
#include "placed_ai_soldier.h"

namespace {

// Times how a team of five starts a fire order and gets rid of it again. The team, its squad and
// its soldiers are built once, along with a position record per slot; each iteration then queues
// the order, starts it and its line-of-sight child, cancels everything and steps the action table.
// Cancelling and stepping are part of the measured time. The AI manager and action table are
// shared singletons, so both are reset before and after.
constexpr int kMembers = 5;

void BM_FiveMemberTeamFireStart(benchmark::State& state) {
  SetLogLevel(LogLevel::Off);
  CAIManager& ai = CAIManager::Get();
  CAIActionManager& table = CAIActionManager::Get();
  ai.TeardownLevel();
  table.ResetForLevel();
  const uint32_t alpha = CrcStringConst("Alpha");
  auto squad = std::make_unique<CAISquad>(CrcStringConst("Allies"));
  // The buddy team names are hashed with the team's own hash as the seed, so they depend on the
  // team name. The team is given a bare pointer to the squad, which therefore has to outlive it.
  CAITeam* team = ai.CreateTeam(0, alpha, CrcString(alpha, "_BT0"), CrcString(alpha, "_BT1"), squad.get());
  std::vector<std::unique_ptr<PlacedAISoldier>> members;
  CAIPositionRecord slots[CAITeamFireActionRequest::kRecords];
  for (int slot = 0; slot < kMembers; ++slot) {
    members.push_back(std::make_unique<PlacedAISoldier>());
    CAISoldier& soldier = members.back()->soldier;
    soldier.fire_team_slot = slot;
    soldier.GetUnit()->SetPosition(Vector3{static_cast<float>(slot), 0.0f, 0.0f});
    // The soldier in slot 4, added last, is the one that leads.
    team->AddMember(&soldier, slot == 4);
  }
  team->ForEachMemberSoldier([&](CAIActor* actor) {
    auto* soldier = static_cast<CAISoldier*>(actor);
    const int slot = soldier->GetTeamSlot();
    // Records are placed by the soldier's slot, not by the order of the visit. They are read once,
    // after the positions are set, and serve every iteration.
    slots[slot].position = soldier->GetEyePosition();
    slots[slot].facing = Vector3{0.0f, 0.0f, 1.0f};
    slots[slot].object = soldier->GetUnit();
    slots[slot].flags = kFireSlotData | kFireSlotFires;
  });
  CAITarget goal;
  goal.point = Vector3{0.0f, 0.0f, 30.0f};
  for (auto _ : state) {
    CAITeamFireActionRequest request(team, goal, nullptr, nullptr, nullptr, nullptr, 0, slots, 0);
    const CAIActionHandle handle = CAITeamFireAction::Queue(request);
    team->AddAction(handle, kChannelKindCode, nullptr, false);
    auto* fire = static_cast<CAITeamFireAction*>(table.Find(handle));
    fire->Start();
    // The child's handle is read after Start on the parent, and the child is started only if the
    // table still finds it.
    if (CAIAction* sight = table.Find(fire->los_child)) sight->Start();
    benchmark::DoNotOptimize(fire->children.Count());
    team->CancelActions(false, nullptr, false, 0, kFinishInterrupted);
    // The soldiers hold actions of their own, so cancelling on the team is followed by cancelling
    // on each member.
    for (auto& placed : members) placed->soldier.CancelActions(false, nullptr, false, 0, kFinishInterrupted);
    for (int frame = 0; frame < 2; ++frame) {
      table.Step();
      team->Update(0.033f);
    }
  }
  state.SetItemsProcessed(state.iterations() * kMembers);
  // The order matters here: the squad drops its team handles, the teams go, then the soldiers, and
  // the squad last.
  squad->team_handles.Clear();
  ai.TeardownLevel();
  members.clear();
  table.Teardown();
  table.ResetForLevel();
  squad.reset();
}
BENCHMARK(BM_FiveMemberTeamFireStart);

}  // namespace
