// A world snapshot taken in the middle of a boarding on "range" (Alpha on
// its way into the truck's team seats) and in the middle of a civilian's
// follow on "outpost" (the villager after the soldier it follows), loaded
// into a fresh level: the frames after the load give the same
// synchronisation values and AI checksums as the run that was never
// interrupted.
#include <gtest/gtest.h>

#include <vector>

#include "ai/actions/civilian_follow_action.h"
#include "ai/actions/sample_delta_team.h"
#include "ai/actions/soldier_enter_exit_vehicle_action.h"
#include "script/manual_trigger.h"

namespace {

class BodyMovingSavesSampleLevelTest : public SampleDeltaTeamTest {
 protected:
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

}  // namespace
