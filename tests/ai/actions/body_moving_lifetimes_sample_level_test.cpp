// Leaving "outpost" for the front end and coming back twice while Delta's
// dragger holds its casualty and another of its soldiers sits in the jeep:
// no drag, seat action, crew place or link to the dragger outlives its level,
// and the next game's drag and get-in work as the first ones did (the run is
// checked by the address sanitiser).
#include <gtest/gtest.h>

#include "ai/actions/buddy_team_drag_action.h"
#include "ai/actions/sample_delta_team.h"
#include "ai/actions/soldier_enter_exit_vehicle_action.h"
#include "characters/soldier.h"
#include "physics/vehicle.h"

namespace {

constexpr uint32_t kLifetimeJeep = CrcStringConst("jeep");

class BodyMovingLifetimesSampleLevelTest : public SampleDeltaTeamTest {
 protected:
  // Delta in the yard, its slot-4 member down and dragged (held by the
  // dragger), its slot-2 member, or slot 3 when slot 2 drags, seated in
  // the jeep at once.
  void HoldCasualtyAndSeatSoldier(bool start_up) {
    if (start_up) {
      team_ = EnterOutpostWithTeamInYard();
    } else {
      EnterGame("outpost");
      team_ = BuildTeam();
      if (team_ != nullptr) PlaceInYard(team_);
    }
    ASSERT_NE(team_, nullptr);
    QuietenSenses(team_);
    HoldOthersFromSelfPreservation(team_);
    casualty_ = team_->FindMemberBySlot(4, false);
    ASSERT_NE(casualty_, nullptr);
    ASSERT_TRUE(DownSampleSoldier(casualty_, [this] { Frame(33); }));
    CAITarget target;
    target.Reset();
    target.object = casualty_->GetUnit();
    target.point = casualty_->GetPosition();
    CAIBuddyTeamDragActionRequest drag_request(team_, target);
    const CAIActionHandle drag_handle = CAIBuddyTeamDragAction::Queue(drag_request);
    auto* drag = dynamic_cast<CAIBuddyTeamDragAction*>(CAIActionManager::Get().Find(drag_handle));
    ASSERT_NE(drag, nullptr) << LogText();
    team_->AddAction(drag_handle, kChannelKindCode, nullptr, false);
    for (int i = 0; i < 20 && drag->state < CAIBuddyTeamDragAction::kStateApproach; ++i) Frame(33);
    drag->AttachWounded();
    ASSERT_TRUE(drag->IsWoundedAttached());
    ASSERT_NE(casualty_->SoldierCharacter()->Aider(), nullptr);
    CAISoldier* rider = team_->FindMemberBySlot(2, false);
    if (rider == drag->Dragger()) rider = team_->FindMemberBySlot(3, false);
    ASSERT_NE(rider, nullptr);
    CAISoldierEnterExitVehicleActionRequest seat_request(rider, kLifetimeJeep, CrcStringConst("LB_enter"), 0, 0,
                                                         true, 0, 0, true);
    rider->CancelActions(false, nullptr, false, 0, kFinishInterrupted);
    const CAIActionHandle seat_handle = CAISoldierEnterExitVehicleAction::Queue(seat_request);
    ASSERT_FALSE(seat_handle.IsNone());
    rider->AddAction(seat_handle, kChannelKindCode, nullptr, false);
    CVehicle* jeep = Jeep();
    ASSERT_NE(jeep, nullptr);
    for (int i = 0; i < 120 && !jeep->HasPassenger(rider->GetUnit()); ++i) Frame(33);
    ASSERT_TRUE(jeep->HasPassenger(rider->GetUnit())) << LogText();
  }
  static CVehicle* Jeep() {
    CGameObject* object = CWorldRegistry::Get().FindVehicle(kLifetimeJeep);
    return object != nullptr && object->IsType(kTypeCVehicle) ? static_cast<CVehicle*>(object) : nullptr;
  }
  // Back to the front end: no action is left, and the next level starts
  // with an empty jeep and nobody held by a dragger.
  void LeaveAndComeBack() {
    ReturnToShell();
    EXPECT_EQ(CAIActionManager::Get().UsedSlotCount(), 0);
    EXPECT_EQ(CWorldRegistry::Get().FindVehicle(kLifetimeJeep), nullptr);
    EnterGame("outpost");
    CVehicle* jeep = Jeep();
    ASSERT_NE(jeep, nullptr);
    EXPECT_EQ(jeep->PassengerCount(), 0);
    ReturnToShell();
    EXPECT_EQ(CAIActionManager::Get().UsedSlotCount(), 0);
  }

  CAITeam* team_ = nullptr;
  CAISoldier* casualty_ = nullptr;
};

TEST_F(BodyMovingLifetimesSampleLevelTest, ShellGameShellGameWithACasualtyHeldAndASoldierSeatedLeavesNothingBehind) {
  ASSERT_NO_FATAL_FAILURE(HoldCasualtyAndSeatSoldier(true));
  ASSERT_NO_FATAL_FAILURE(LeaveAndComeBack());
  // The third game holds and seats as the first did, and leaves as cleanly.
  ASSERT_NO_FATAL_FAILURE(HoldCasualtyAndSeatSoldier(false));
  EXPECT_EQ(Jeep()->PassengerCount(), 1);
  ReturnToShell();
  EXPECT_EQ(CAIActionManager::Get().UsedSlotCount(), 0);
}

}  // namespace
