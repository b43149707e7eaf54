// The buddy-team drag on the sample level "outpost", with the fire team
// "Delta" in the yard and its slot-4 member downed: the approach (straight
// at the casualty from afar, to the pickup point beside him from near), a
// local plan, the states of a whole drag and the marks it holds and lets
// go of, the ends of a drag whose team is gone or whose dragger's walk ran
// short, and the action's saved form.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ai/actions/buddy_team_drag_action.h"
#include "ai/actions/casualty_marks.h"
#include "ai/actions/sample_delta_team.h"
#include "ai/actions/soldier_path_action.h"
#include "characters/soldier.h"
#include "core/serial/bit_buffer.h"

namespace {

// Shared steps for driving one drag by hand. EnterWithCasualty fills team_, casualty_ and dragger_
// and has to run first, because Target and Queue dereference them. Queue then makes the drag and
// keeps its handle, and RunUntilState steps frames until a test can look at the state it wants.
class BuddyTeamDragSampleLevelTest : public SampleDeltaTeamTest {
 protected:
  // Delta in the yard with its senses quiet and its slot-4 member down
  // (the program started first unless it runs already).
  void EnterWithCasualty(bool start_up = true) {
    // False is for a second entry within one test, after ReturnToShell. The pointers are then all
    // looked up again, since those of the left level must not be used.
    if (start_up) {
      team_ = EnterOutpostWithTeamInYard();
    } else {
      EnterGame("outpost");
      team_ = BuildTeam();
      // The null check only keeps PlaceInYard from a missing team; the assertion after both
      // branches is what reports it.
      if (team_ != nullptr) PlaceInYard(team_);
    }
    // A failed assertion here returns from this helper alone, not from the test, which is why
    // callers wrap the call in ASSERT_NO_FATAL_FAILURE.
    ASSERT_NE(team_, nullptr);
    QuietenSenses(team_);
    HoldOthersFromSelfPreservation(team_);
    casualty_ = team_->FindMemberBySlot(4, false);
    ASSERT_NE(casualty_, nullptr);
    ASSERT_TRUE(DownSampleSoldier(casualty_, [this] { Frame(33); }));
    // Asked for only after the casualty is down, so the choice is made from the team as the drag
    // will find it. The approach test relies on the drag picking this same soldier.
    dragger_ = GetUnitAISoldier(team_->FindCarrier(-1, false));
    ASSERT_NE(dragger_, nullptr);
    ASSERT_NE(dragger_, casualty_);
  }
  // Reads the casualty's unit and position at the moment of the call, so a request made later
  // follows a casualty who has moved.
  CAITarget Target(bool local) const {
    CAITarget target;
    target.Reset();
    target.object = casualty_->GetUnit();
    target.point = casualty_->GetPosition();
    if (local) target.flags |= kTargetLocal;
    return target;
  }
  // The drag queued and handed to Delta; null when refused.
  CAIBuddyTeamDragAction* Queue(bool local = false) {
    CAIBuddyTeamDragActionRequest request(team_, Target(local));
    handle_ = CAIBuddyTeamDragAction::Queue(request);
    // A refused request gives a handle that finds no action, and the cast passes that null on to
    // the caller.
    auto* drag = dynamic_cast<CAIBuddyTeamDragAction*>(CAIActionManager::Get().Find(handle_));
    // A local plan is already finished when Queue returns, so it is not handed to the team to run.
    if (drag != nullptr && !local) team_->AddAction(handle_, kChannelKindCode, nullptr, false);
    return drag;
  }
  // Frames until the drag reaches the state or ends (at most `limit`).
  void RunUntilState(CAIBuddyTeamDragAction* drag, int32_t state, int limit = 600) {
    // The comparison relies on the states being numbered in the order they run. The loop also
    // stops at a finished drag or at the limit, without reporting it, so a caller that needs the
    // exact state has to check it afterwards.
    for (int i = 0; i < limit && !drag->IsFinished() && drag->state < state; ++i) Frame(33);
  }

  CAITeam* team_ = nullptr;
  CAISoldier* casualty_ = nullptr;
  CAISoldier* dragger_ = nullptr;
  CAIActionHandle handle_;
};

TEST_F(BuddyTeamDragSampleLevelTest, AFarDraggerRunsStraightToTheCasualtyAndANearOneToThePickupPoint) {
  ASSERT_NO_FATAL_FAILURE(EnterWithCasualty());
  const Vector3 w = casualty_->GetPosition();
  struct Case {
    const char* what;
    Vector3 offset;  // from the casualty
    bool straight;
  };
  // The offsets lie on both sides of the distance where the approach changes: 2 and 3.9 metres go
  // to the pickup point, while (7, -7) is about 9.9 metres away and goes straight.
  const Case cases[] = {
      {"2 m east", {2.0f, 0.0f, 0.0f}, false},
      {"3.9 m south", {0.0f, 0.0f, -3.9f}, false},
      {"10 m south-east", {7.0f, 0.0f, -7.0f}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The dragger is placed before the drag is queued because the kind of approach is chosen while
    // queueing; the straight flag is checked below before another frame runs.
    PlaceSampleSoldier(dragger_, Vector3{w.x + c.offset.x, w.y, w.z + c.offset.z});
    Frame(33);
    // Read again for each case, so the checks are on the change: one more while the drag runs, and
    // back to this value once it is finished.
    const int32_t running = team_->running_count;
    CAIBuddyTeamDragAction* drag = Queue();
    ASSERT_NE(drag, nullptr) << LogText();
    EXPECT_EQ(drag->dragger, dragger_->GetUnit());
    EXPECT_EQ((drag->drag_flags & CAIBuddyTeamDragAction::kDragStraight) != 0, c.straight) << LogText();
    EXPECT_EQ(team_->running_count, running + 1);
    EXPECT_NE(dragger_->flag_a & CAIBuddyTeamDragAction::kDraggerHeld, 0u);
    // The two marks work in opposite senses: the dragger's bit is set while he is taken, the
    // casualty's bit is cleared.
    EXPECT_EQ(casualty_->flag_b & CAIBuddyTeamDragAction::kCasualtyFreeToDrag, 0u);
    RunUntilState(drag, CAIBuddyTeamDragAction::kStateApproach, 20);
    ASSERT_EQ(drag->state, CAIBuddyTeamDragAction::kStateApproach);
    auto* walk = dynamic_cast<CAISoldierPathAction*>(CAIActionManager::Get().Find(drag->approach_path));
    ASSERT_NE(walk, nullptr);
    const CAISoldierPathActionRequest& path = walk->GetRequest();
    EXPECT_EQ(path.locomotion, CAIBuddyTeamDragAction::kRunLocomotion);
    EXPECT_NE(path.options & CAISoldierPathActionRequest::kTeamObstacles, 0u);
    const int k = drag->DraggerSlot();
    EXPECT_EQ(drag->approach.active[k], 1);
    // The dragger's slot is 1 and the sum over all slots is 1, so every other slot must be 0.
    int active = 0;
    for (uint8_t a : drag->approach.active) active += a;
    EXPECT_EQ(active, 1);
    if (c.straight) {
      // One metre from the target toward the dragger, facing the casualty,
      // arriving in the drag pose.
      EXPECT_EQ(path.arrival_pose, CAIBuddyTeamDragAction::kPoseDrag);
      // The direction is the flat unit vector from the casualty's body to the dragger. With the
      // dragger about (7, -7) away, the length is about 9.9 and v about (0.71, -0.71), so the walk
      // ends that far from the target point and faces (-0.71, 0.71), back at the casualty.
      const Vector3 body = casualty_->GetBodyPosition();
      const Vector3 from = dragger_->GetBodyPosition();
      const float length = std::hypot(from.x - body.x, from.z - body.z);
      const Vector3 v{(from.x - body.x) / length, 0.0f, (from.z - body.z) / length};
      EXPECT_NEAR(path.destination.x, w.x + v.x, 0.05f);
      EXPECT_NEAR(path.destination.z, w.z + v.z, 0.05f);
      EXPECT_NEAR(path.facing.x, -v.x, 1e-3f);
      EXPECT_NEAR(path.facing.z, -v.z, 1e-3f);
    } else {
      EXPECT_EQ(path.arrival_pose, CAIBuddyTeamDragAction::kPoseStand);
      // Only a bound is checked here: the pickup point has to lie within two metres of the body,
      // whichever side of him it is on.
      EXPECT_LT(Flat(path.destination, casualty_->GetBodyPosition()), 2.0f);
    }
    // Cut short while approaching: the walk stops and every mark goes.
    drag->Finish(kFinishInterrupted);
    EXPECT_TRUE(walk->IsFinished());
    EXPECT_EQ(team_->running_count, running);
    EXPECT_EQ(dragger_->flag_a & CAIBuddyTeamDragAction::kDraggerMarks, 0u);
    // The next case drags the same casualty, and a casualty who is still held would have his drag
    // refused.
    EXPECT_NE(casualty_->flag_b & CAIBuddyTeamDragAction::kCasualtyFreeToDrag, 0u);
    EXPECT_EQ(dragger_->SoldierCharacter()->WantedPose(), CAIBuddyTeamDragAction::kPoseStand);
    Frame(33);
  }
}

// No frame is run after queueing, so everything checked here was done inside the Queue call
// itself.
TEST_F(BuddyTeamDragSampleLevelTest, ALocalRequestOnlyPlansTheApproachAndTouchesNothing) {
  ASSERT_NO_FATAL_FAILURE(EnterWithCasualty());
  const int32_t running = team_->running_count;
  // Both flag words are kept whole, so a change to any bit shows up, not just to the drag's own
  // marks.
  const uint32_t dragger_flags = dragger_->flag_a;
  const uint32_t casualty_flags = casualty_->flag_b;
  CAIBuddyTeamDragAction* drag = Queue(true);
  ASSERT_NE(drag, nullptr);
  // The local request comes back under id 1, and the manager still finds the planned action
  // through that handle.
  EXPECT_EQ(handle_.id, 1u);
  EXPECT_TRUE(drag->IsFinished());
  EXPECT_TRUE(drag->IsLocal());
  EXPECT_EQ(team_->running_count, running);
  EXPECT_EQ(dragger_->flag_a, dragger_flags);
  EXPECT_EQ(casualty_->flag_b, casualty_flags);
  const CAIFormation* formation = drag->GetFormation();
  ASSERT_NE(formation, nullptr);
  EXPECT_EQ(formation->kind, kFormationRing);
  int active = 0;
  for (uint8_t a : formation->active) active += a;
  EXPECT_EQ(active, 1);
  EXPECT_EQ(formation->active[drag->DraggerSlot()], 1);
}

TEST_F(BuddyTeamDragSampleLevelTest, ADragRunsItsStatesAndBringsTheCasualtyBackThenLetsGoOfItsMarks) {
  ASSERT_NO_FATAL_FAILURE(EnterWithCasualty());
  const Vector3 home = dragger_->GetPosition();
  const int32_t running = team_->running_count;
  CAIBuddyTeamDragAction* drag = Queue();
  ASSERT_NE(drag, nullptr);
  // A second drag of the same casualty is refused while the first holds him.
  CAIBuddyTeamDragActionRequest second(team_, Target(false));
  // The running count checked at the end was read before both requests, so this refused one must
  // not leave itself counted.
  EXPECT_EQ(CAIActionManager::Get().Find(CAIBuddyTeamDragAction::Queue(second)), nullptr);
  // The team moves after the order: the way back still leads to where the
  // dragger stood when the drag started.
  std::vector<int32_t> states{drag->state};
  // Latched over the run, because the hold is let go again before the drag is over and a check at
  // the end would miss it.
  bool attached = false;
  for (int i = 0; i < 900 && !drag->IsFinished(); ++i) {
    Frame(33);
    // Leaves before recording, so whatever state a finished drag holds does not enter the list.
    if (drag->IsFinished()) break;
    // Only changes are recorded, once per frame. The expected 0 to 4 therefore also requires that
    // each state is still current at the end of some frame and that none is returned to.
    if (drag->state != states.back()) states.push_back(drag->state);
    attached = attached || drag->IsWoundedAttached();
  }
  ASSERT_TRUE(drag->IsFinished()) << LogText();
  EXPECT_EQ(states, (std::vector<int32_t>{0, 1, 2, 3, 4})) << LogText();
  EXPECT_TRUE(attached) << LogText();
  EXPECT_TRUE(Logged("takes hold of casualty")) << LogText();
  EXPECT_TRUE(Logged("drag over")) << LogText();
  EXPECT_LT(Flat(dragger_->GetPosition(), home), 1.0f);
  EXPECT_EQ(casualty_->SoldierCharacter()->Aider(), nullptr);
  EXPECT_EQ(team_->running_count, running);
  EXPECT_EQ(dragger_->flag_a & CAIBuddyTeamDragAction::kDraggerMarks, 0u);
  EXPECT_NE(casualty_->flag_b & CAIBuddyTeamDragAction::kCasualtyFreeToDrag, 0u);
}

TEST_F(BuddyTeamDragSampleLevelTest, ADragWhoseTeamIsGoneStillLetsGoOfTheDraggerAndTheCasualty) {
  ASSERT_NO_FATAL_FAILURE(EnterWithCasualty());
  const int32_t running = team_->running_count;
  CAIBuddyTeamDragAction* drag = Queue();
  ASSERT_NE(drag, nullptr);
  RunUntilState(drag, CAIBuddyTeamDragAction::kStateApproach, 20);
  // Attached directly instead of waiting for the clip's grab event, so that Finish has a running
  // walk and a held casualty to undo at once.
  drag->AttachWounded();
  ASSERT_EQ(casualty_->SoldierCharacter()->Aider(), dragger_->SoldierCharacter());
  auto* walk = CAIActionManager::Get().Find(drag->approach_path);
  ASSERT_NE(walk, nullptr);
  // The owner handle no longer resolves.
  drag->owner_team = 0;
  // The dragger and the casualty have to be reached without going through the team, whose handle
  // was just cleared.
  drag->Finish(kFinishInterrupted);
  EXPECT_TRUE(drag->IsFinished());
  EXPECT_TRUE(walk->IsFinished());
  EXPECT_FALSE(drag->IsWoundedAttached());
  EXPECT_EQ(casualty_->SoldierCharacter()->Aider(), nullptr);
  EXPECT_EQ(dragger_->flag_a & CAIBuddyTeamDragAction::kDraggerMarks, 0u);
  EXPECT_NE(casualty_->flag_b & CAIBuddyTeamDragAction::kCasualtyFreeToDrag, 0u);
  // The team's count is the team's: left as it was.
  EXPECT_EQ(team_->running_count, running + 1);
  EXPECT_TRUE(Logged("(the team is gone)")) << LogText();
}

TEST_F(BuddyTeamDragSampleLevelTest, AnApproachThatEndsShortOfTheCasualtyCutsTheDragShort) {
  ASSERT_NO_FATAL_FAILURE(EnterWithCasualty());
  const Vector3 w = casualty_->GetPosition();
  // Three metres is on the near side of the approach choice, so this walk leads to the pickup
  // point.
  PlaceSampleSoldier(dragger_, Vector3{w.x + 3.0f, w.y, w.z});
  Frame(33);
  CAIBuddyTeamDragAction* drag = Queue();
  ASSERT_NE(drag, nullptr);
  RunUntilState(drag, CAIBuddyTeamDragAction::kStateApproach, 20);
  CAIAction* walk = CAIActionManager::Get().Find(drag->approach_path);
  ASSERT_NE(walk, nullptr);
  // Ending the walk from outside leaves the dragger where he is. The drag finds this out in its
  // own update, hence the few frames that follow.
  walk->Finish(kFinishInterrupted);
  for (int i = 0; i < 10 && !drag->IsFinished(); ++i) Frame(33);
  EXPECT_TRUE(drag->IsFinished());
  EXPECT_TRUE(Logged("short of the casualty; the drag is cut short")) << LogText();
  EXPECT_NE(casualty_->flag_b & CAIBuddyTeamDragAction::kCasualtyFreeToDrag, 0u);
}

TEST_F(BuddyTeamDragSampleLevelTest, ADragReadsBackItsFormationsDraggerStateAndFlagsAndRefusesBadValues) {
  ASSERT_NO_FATAL_FAILURE(EnterWithCasualty());
  CAIBuddyTeamDragAction* drag = Queue();
  ASSERT_NE(drag, nullptr);
  RunUntilState(drag, CAIBuddyTeamDragAction::kStateApproach, 20);
  ASSERT_EQ(drag->state, CAIBuddyTeamDragAction::kStateApproach);
  // Even passes write and odd passes read, in matching order. The position returned is a length in
  // bits.
  auto write = [](CAIBuddyTeamDragAction& action, CBitBuffer& buffer) {
    for (int pass : {0, 2, 4}) EXPECT_TRUE(action.Serialize(buffer, pass));
    return buffer.GetPosition();
  };
  // The bits are rounded up to whole bytes, so 13 bits take 2. Reading stops at the first refused
  // pass, but the copy is handed out either way and the caller has to destroy it.
  auto read = [](const CBitBuffer& buffer, uint32_t bits, CAIBuddyTeamDragAction** out) {
    std::vector<uint8_t> bytes(buffer.Data(), buffer.Data() + (bits + 7) / 8);
    CBitBuffer in(bytes.data(), bytes.size(), false);
    auto* copy = static_cast<CAIBuddyTeamDragAction*>(CAIBuddyTeamDragAction::Create());
    bool taken = true;
    for (int pass : {1, 3, 5}) taken = taken && copy->Serialize(in, pass);
    *out = copy;
    return taken;
  };
  CBitBuffer buffer(8192);
  const uint32_t bits = write(*drag, buffer);
  CAIBuddyTeamDragAction* copy = nullptr;
  ASSERT_TRUE(read(buffer, bits, &copy));
  EXPECT_EQ(copy->dragger, drag->dragger);
  EXPECT_EQ(copy->state, drag->state);
  EXPECT_EQ(copy->approach_side, drag->approach_side);
  EXPECT_EQ(copy->drag_flags, drag->drag_flags);
  EXPECT_EQ(copy->approach_path, drag->approach_path);
  EXPECT_EQ(copy->GetRequest().target.object, casualty_->GetUnit());
  EXPECT_EQ(copy->approach.kind, drag->approach.kind);
  EXPECT_EQ(copy->return_formation.kind, kFormationCaptured);
  EXPECT_FLOAT_EQ(copy->return_formation.anchor.x, drag->return_formation.anchor.x);
  CAIActionManager::DestroyAction(copy);
  // A state, a side or a flag the action does not know refuses the read.
  struct Bad {
    const char* what;
    int32_t state;
    int32_t side;
    uint32_t flags;
  };
  // Each row puts one field out of range. States run from 0 to 4, so 5 and -1 are the nearest
  // values outside on either end.
  const Bad bad[] = {{"state 5", 5, 0, 0}, {"state -1", -1, 0, 0}, {"side 4", 2, 4, 0}, {"flag 0x8", 2, 0, 0x8}};
  // The one live drag supplies every write, so its real values are kept and put back. The
  // shortened read at the end then fails because of the missing bits and not because of a bad
  // field.
  const int32_t state = drag->state;
  const int32_t side = drag->approach_side;
  const uint32_t flags = drag->drag_flags;
  for (const Bad& b : bad) {
    drag->state = b.state;
    drag->approach_side = b.side;
    drag->drag_flags = b.flags;
    CBitBuffer out(8192);
    const uint32_t n = write(*drag, out);
    CAIBuddyTeamDragAction* refused = nullptr;
    EXPECT_FALSE(read(out, n, &refused)) << b.what;
    CAIActionManager::DestroyAction(refused);
  }
  drag->state = state;
  drag->approach_side = side;
  drag->drag_flags = flags;
  // Cut short: nothing is left behind.
  CBitBuffer shorter(8192);
  const uint32_t all = write(*drag, shorter);
  CAIBuddyTeamDragAction* cut = nullptr;
  // Forty bits are exactly five bytes, so rounding up to whole bytes cannot bring the missing end
  // back.
  EXPECT_FALSE(read(shorter, all - 40, &cut));
  CAIActionManager::DestroyAction(cut);
}

TEST_F(BuddyTeamDragSampleLevelTest, ASaveAndLoadInTheMiddleOfADragGivesTheUnsavedRunsValues) {
  ASSERT_NO_FATAL_FAILURE(EnterWithCasualty());
  CAIBuddyTeamDragAction* drag = Queue();
  ASSERT_NE(drag, nullptr);
  RunUntilState(drag, CAIBuddyTeamDragAction::kStateApproach, 20);
  // The snapshot has to fall while the walk is under way, so that the load must restore both the
  // drag and the path action it refers to by handle.
  ASSERT_EQ(drag->state, CAIBuddyTeamDragAction::kStateApproach);
  Snapshot snapshot;
  ASSERT_NO_FATAL_FAILURE(TakeSnapshot(snapshot));
  const std::vector<SyncTrace> uninterrupted = RunTraced(90);
  // The pointers to the drag and soldiers belong to the world before the reload, so only the
  // traces are compared from here on.
  ASSERT_NO_FATAL_FAILURE(ReloadSnapshot(snapshot));
  const std::vector<SyncTrace> resumed = RunTraced(90);
  ExpectSameTraces(resumed, uninterrupted);
}

TEST_F(BuddyTeamDragSampleLevelTest, LeavingTheLevelWithACasualtyAttachedLeavesNoDragOrLinkBehind) {
  ASSERT_NO_FATAL_FAILURE(EnterWithCasualty());
  CAIBuddyTeamDragAction* drag = Queue();
  ASSERT_NE(drag, nullptr);
  RunUntilState(drag, CAIBuddyTeamDragAction::kStateApproach, 20);
  drag->AttachWounded();
  // Either form of the link will do; the point is that the level is left while the casualty is
  // tied to his dragger.
  ASSERT_TRUE(casualty_->SoldierCharacter()->HasCarryLink() || casualty_->SoldierCharacter()->Aider() != nullptr);
  ReturnToShell();
  EXPECT_EQ(CAIActionManager::Get().UsedSlotCount(), 0);
  // The next game starts clean and its drag works as the first one did.
  ASSERT_NO_FATAL_FAILURE(EnterWithCasualty(false));
  // Checked before the new drag is queued, so an aider found here could only come from the level
  // that was left.
  EXPECT_EQ(casualty_->SoldierCharacter()->Aider(), nullptr);
  EXPECT_NE(Queue(), nullptr) << LogText();
}

}  // namespace
