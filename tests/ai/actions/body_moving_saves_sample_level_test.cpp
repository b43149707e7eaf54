// A world snapshot taken in the middle of a boarding on "range" (Alpha on
// its way into the truck's team seats) and in the middle of a civilian's
// follow on "outpost" (the villager after the soldier it follows), loaded
// into a fresh level: the frames after the load give the same
// synchronisation values and AI checksums as the run that was never
// interrupted. A snapshot whose drag, seat action or follow holds a state its
// reader refuses is refused whole, naming the action.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/actions/buddy_team_drag_action.h"
#include "ai/actions/civilian_follow_action.h"
#include "ai/actions/sample_delta_team.h"
#include "ai/actions/soldier_enter_exit_vehicle_action.h"
#include "script/manual_trigger.h"

namespace {

class BodyMovingSavesSampleLevelTest : public SampleDeltaTeamTest {
 protected:
  // "outpost" entered (the program already started) with one action queued
  // and its state set past its last: 0 a drag of Delta's downed slot-4
  // member, 1 a get-in of Delta's slot-1 member into the jeep, 2 the
  // villager's follow of the guard. Null when the scene cannot be made.
  CAIAction* QueueWithStatePastItsLast(int which) {
    EnterGame("outpost");
    if (which == 2) {
      CAIActor* actor = CAIManager::Get().FindActorByName(CrcStringConst("villager"));
      CAISoldier* villager = actor != nullptr ? static_cast<CAISoldier*>(actor->AsSoldier()) : nullptr;
      CAISoldier* leader = FindSampleGuard();
      if (villager == nullptr || leader == nullptr) return nullptr;
      CAICivilianFollowActionRequest request(villager, leader->GetUnit(), 5.0f, false, 0u);
      const CAIActionHandle handle = CAICivilianFollowAction::Queue(request);
      villager->AddAction(handle, kChannelKindCode, nullptr, false);
      auto* follow = dynamic_cast<CAICivilianFollowAction*>(CAIActionManager::Get().Find(handle));
      if (follow != nullptr) follow->state = CAICivilianFollowAction::kMoving + 1;
      return follow;
    }
    CAITeam* team = BuildTeam();
    if (team == nullptr) return nullptr;
    PlaceInYard(team);
    QuietenSenses(team);
    HoldOthersFromSelfPreservation(team);
    if (which == 1) {
      CAISoldier* soldier = team->FindMemberBySlot(1, false);
      if (soldier == nullptr) return nullptr;
      CAISoldierEnterExitVehicleActionRequest request(soldier, CrcStringConst("jeep"), CrcStringConst("LB_enter"), 0,
                                                      0, true, 0, 0, false);
      const CAIActionHandle handle = CAISoldierEnterExitVehicleAction::Queue(request);
      soldier->AddAction(handle, kChannelKindCode, nullptr, false);
      auto* seat = dynamic_cast<CAISoldierEnterExitVehicleAction*>(CAIActionManager::Get().Find(handle));
      if (seat != nullptr) seat->state = CAISoldierEnterExitVehicleAction::kWaitToStand + 1;
      return seat;
    }
    CAISoldier* casualty = team->FindMemberBySlot(4, false);
    if (casualty == nullptr || !DownSampleSoldier(casualty, [this] { Frame(33); })) return nullptr;
    CAITarget target;
    target.Reset();
    target.object = casualty->GetUnit();
    target.point = casualty->GetPosition();
    CAIBuddyTeamDragActionRequest request(team, target);
    const CAIActionHandle handle = CAIBuddyTeamDragAction::Queue(request);
    team->AddAction(handle, kChannelKindCode, nullptr, false);
    auto* drag = dynamic_cast<CAIBuddyTeamDragAction*>(CAIActionManager::Get().Find(handle));
    if (drag != nullptr) drag->state = CAIBuddyTeamDragAction::kStateDragging + 1;
    return drag;
  }
  // The first unfinished seat action of the soldier, or null.
  static CAISoldierEnterExitVehicleAction* SeatAction(const CAISoldier* soldier) {
    for (int list = 0; list < CAIActor::kListCount; ++list)
      for (const CAIActionHandle& handle : soldier->List(list)) {
        auto* action = dynamic_cast<CAISoldierEnterExitVehicleAction*>(CAIActionManager::Get().Find(handle));
        if (action != nullptr && !action->IsFinished()) return action;
      }
    return nullptr;
  }
};

TEST_F(BodyMovingSavesSampleLevelTest, ASaveAndLoadInTheMiddleOfTheRangesBoardingGivesTheUnsavedRunsValues) {
  StartUp();
  EnterGame("range");
  CManualTrigger::SetByName(CrcStringConst("range_truck_board"), true, 0);
  CAISoldier* first = AlphaMember(1);
  ASSERT_NE(first, nullptr);
  CAISoldierEnterExitVehicleAction* seat = nullptr;
  for (int frame = 0; frame < 60; ++frame) {
    Frame(33);
    seat = SeatAction(first);
    if (seat != nullptr && seat->state == CAISoldierEnterExitVehicleAction::kGetIn) break;
  }
  ASSERT_NE(seat, nullptr) << LogText();
  ASSERT_EQ(seat->state, CAISoldierEnterExitVehicleAction::kGetIn) << LogText();
  Snapshot snapshot;
  ASSERT_NO_FATAL_FAILURE(TakeSnapshot(snapshot));
  const std::vector<SyncTrace> uninterrupted = RunTraced(90);
  // The run went on to seat the team.
  EXPECT_GE(Logged("joins the crew of"), 1u) << LogText();
  ASSERT_NO_FATAL_FAILURE(ReloadSnapshot(snapshot, "range"));
  const std::vector<SyncTrace> resumed = RunTraced(90);
  ExpectSameTraces(resumed, uninterrupted);
}

TEST_F(BodyMovingSavesSampleLevelTest, ASaveAndLoadInTheMiddleOfAFollowGivesTheUnsavedRunsValues) {
  StartUp();
  EnterGame("outpost");
  CAIActor* actor = CAIManager::Get().FindActorByName(CrcStringConst("villager"));
  CAISoldier* villager = actor != nullptr ? static_cast<CAISoldier*>(actor->AsSoldier()) : nullptr;
  CAISoldier* leader = FindSampleGuard();
  ASSERT_NE(villager, nullptr);
  ASSERT_NE(leader, nullptr);
  CAICivilianFollowActionRequest request(villager, leader->GetUnit(), 5.0f, false, 0u);
  const CAIActionHandle handle = CAICivilianFollowAction::Queue(request);
  ASSERT_FALSE(handle.IsNone());
  villager->AddAction(handle, kChannelKindCode, nullptr, false);
  auto* follow = static_cast<CAICivilianFollowAction*>(CAIActionManager::Get().Find(handle));
  ASSERT_NE(follow, nullptr);
  // Past the first move, into the watch.
  for (int frame = 0; frame < 120 && follow->state != CAICivilianFollowAction::kWatching; ++frame) Frame(33);
  ASSERT_EQ(follow->state, CAICivilianFollowAction::kWatching) << LogText();
  ASSERT_GE(Logged("civilian follow: unit"), 1u);
  Snapshot snapshot;
  ASSERT_NO_FATAL_FAILURE(TakeSnapshot(snapshot));
  const std::vector<SyncTrace> uninterrupted = RunTraced(120);
  ASSERT_NO_FATAL_FAILURE(ReloadSnapshot(snapshot, "outpost"));
  const std::vector<SyncTrace> resumed = RunTraced(120);
  ExpectSameTraces(resumed, uninterrupted);
}

// Each action queued on "outpost" and given a state past its last before the
// snapshot is written: the load refuses the snapshot and names the class.
TEST_F(BodyMovingSavesSampleLevelTest, AnActionWhoseStateIsOutOfItsRangeRefusesTheSnapshotNamingIt) {
  const char* const classes[3] = {"CAIBuddyTeamDragAction", "CAISoldierEnterExitVehicleAction",
                                  "CAICivilianFollowAction"};
  StartUp();
  for (int which = 0; which < 3; ++which) {
    SCOPED_TRACE(classes[which]);
    ASSERT_NE(QueueWithStatePastItsLast(which), nullptr) << LogText();
    Snapshot snapshot;
    ASSERT_TRUE(SaveWorldSnapshot(snapshot.buffer, CClassTable::Get()));
    ReturnToShell();
    EnterGame("outpost");
    ASSERT_TRUE(snapshot.buffer.SetPosition(0));
    EXPECT_FALSE(LoadWorldSnapshot(snapshot.buffer, CClassTable::Get()));
    EXPECT_GE(Logged(std::string("saved action table refused: the ") + classes[which] + " in slot"), 1u)
        << LogText();
    ReturnToShell();
  }
}

}  // namespace
