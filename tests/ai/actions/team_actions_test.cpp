// The team and soldier actions on a team of test soldiers without a level:
// the factories' hashes, the team fire's fire points and options, the
// soldier move's carry states, the halt's staggered stops and its refusal,
// the take-cover's finish, and the preview's plan.
#include <gtest/gtest.h>

#include <bit>
#include <memory>
#include <vector>

#include "ai/actions/soldier_actions.h"
#include "ai/actions/soldier_fire_action.h"
#include "ai/actions/team_actions.h"
#include "ai/actor_handle.h"
#include "ai/ai_squad.h"
#include "ai/ai_team.h"
#include "ai/ai_test_support.h"
#include "ai/formation_preview.h"
#include "characters/animation/anim_command.h"
#include "characters/soldier.h"
#include "core/text/crc_string.h"

namespace {

constexpr uint32_t kAlpha = CrcStringConst("Alpha");

class TeamActionsTest : public AITest {
 protected:
  // A fire team in its squad with members in the slots, each standing at
  // (slot, 0, 0).
  CAITeam* TeamOf(std::initializer_list<int32_t> slots) { return TeamInSlots(kAlpha, slots); }
  std::vector<CAIAction*> Children(const CAIAction* action) {
    std::vector<CAIAction*> out;
    for (const CAIActionHandle& handle : action->children) {
      if (CAIAction* child = Table().Find(handle)) out.push_back(child);
    }
    return out;
  }
  // Fire data for the slot: standing at the member, firing along +z.
  static CAIPositionRecord Slot(CAISoldier* member, Vector3 direction = Vector3{0, 0, 1}) {
    CAIPositionRecord record;
    record.position = member->GetEyePosition();
    record.facing = direction;
    record.object = member->GetUnit();
    record.flags = kFireSlotData | kFireSlotFires;
    return record;
  }
};

TEST_F(TeamActionsTest, ClassesAreFoundByTheHashOfTheirNameInAnyCase) {
  EXPECT_EQ(CAITeamFireAction::ClassHash(), 0xCB14BF4Du);
  for (const char* name : {"CAITeamFireAction", "caiteamfireaction", "CAITEAMFIREACTION"}) {
    CAIAction* action = Table().CreateByHash(CrcString(0, name));
    ASSERT_NE(action, nullptr) << name;
    EXPECT_NE(action->AsTeamFire(), nullptr);
    uint32_t hash = 0;
    EXPECT_EQ(action->GetTypeHash(hash), 0xCB14BF4Du);
    EXPECT_EQ(action->GetKindCode(), 98);
    CAIActionManager::DestroyAction(action);
  }
  struct Kind {
    const char* name;
    int kind;
  };
  for (const Kind& k : {Kind{"CAIBuddyTeamMoveAction", 97}, Kind{"CAISoldierMoveAction", 97},
                        Kind{"CAITeamTakeCoverAction", 97}, Kind{"CAITeamHaltAction", 97}}) {
    CAIAction* action = Table().CreateByHash(CrcString(0, k.name));
    ASSERT_NE(action, nullptr) << k.name;
    EXPECT_EQ(action->GetKindCode(), k.kind) << k.name;
    EXPECT_STREQ(action->GetClassName(), k.name);
    CAIActionManager::DestroyAction(action);
  }
}

TEST_F(TeamActionsTest, AFirePointNearTheReferenceIsPulledOutToTheCornerDistance) {
  // No physics world: every probe runs its whole length of 100.
  struct Case {
    const char* name;
    float height;     // of the slot position
    Vector3 dir;      // the slot direction
    Vector3 point;    // the explicit point (the reference)
    Vector3 expected;
  };
  const float a = 0.6f, b = 0.8f;
  const Case cases[] = {
      // Far from the reference: the probe's end stays.
      {"Far", 1.5f, {0, 0, 1}, {0, 0, 0}, {2, 1.5f, 100}},
      // Within 10: slot position + 10 x direction, the former height (below
      // 2.0) kept.
      {"NearLow", 1.5f, {a, 0, b}, {60, 1.5f, 80}, {2 + 6, 1.5f, 8}},
      // Within 10 but the former height 2.0 or more: the new height.
      {"NearHigh", 1.5f, {0, a, b}, {2, 61.5f, 80}, {2, 1.5f + 6, 8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    members_.clear();
    CAITeam* team = TeamOf({2});
    CAIPositionRecord slots[5];
    slots[2] = Slot(Member(2), c.dir);
    slots[2].position = Vector3{2, c.height, 0};
    CAITarget goal;
    CAITeamFireActionRequest request(team, goal, &c.point, nullptr, nullptr, nullptr, 0, slots, kTeamFireNoLOS);
    auto* fire = static_cast<CAITeamFireAction*>(Table().Find(CAITeamFireAction::Queue(request)));
    ASSERT_NE(fire, nullptr);
    fire->ComputeFirePoints(team);
    EXPECT_NEAR(fire->fire_points[2].x, c.expected.x, 1e-4f);
    EXPECT_NEAR(fire->fire_points[2].y, c.expected.y, 1e-4f);
    EXPECT_NEAR(fire->fire_points[2].z, c.expected.z, 1e-4f);
  }
}

TEST_F(TeamActionsTest, TheOptionsDecideWhoFiresWhoKeepsHimselfSafeAndWhoWaitsForSight) {
  struct Case {
    const char* name;
    uint32_t options;
    bool slot3_has_data;
    int fire_children;
    int self_preservation;
    int sight_children;
    int sight_units;
    bool finished;
  };
  const Case cases[] = {
      // Slot 3 without fire data waits for sight with the LOS child.
      {"Plain", 0, false, 3, 0, 1, 1, false},
      // 0x8000: it keeps itself safe instead.
      {"SelfPreservation", kTeamFireSelfPreservation, false, 3, 1, 1, 0, false},
      // 0x10000: it is left alone.
      {"LeftAlone", kTeamFireLeaveIdle, false, 3, 0, 1, 0, false},
      // 0x40000: no LOS child.
      {"NoSight", kTeamFireNoLOS, true, 4, 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    members_.clear();
    CAITeam* team = TeamOf({1, 2, 3, 4});
    CAIPositionRecord slots[5];
    for (int slot = 1; slot <= 4; ++slot) slots[slot] = Slot(Member(slot));
    if (!c.slot3_has_data) slots[3].flags = 0;
    CAITarget goal;
    CAITeamFireActionRequest request(team, goal, nullptr, nullptr, nullptr, nullptr, 0, slots, c.options);
    const CAIActionHandle handle = CAITeamFireAction::Queue(request);
    ASSERT_EQ(team->AddAction(handle, kChannelKindCode, nullptr, false), 2);
    auto* fire = static_cast<CAITeamFireAction*>(Table().Find(handle));
    for (CAISoldier* member : members_) EXPECT_NE(member->flag_b & CAISoldier::kFlagTeamFire, 0u);
    ASSERT_TRUE(fire->Start());
    int fires = 0, keeps = 0, sights = 0, units = 0;
    for (CAIAction* child : Children(fire)) {
      if (child->AsSoldierFire() != nullptr) {
        ++fires;
        const auto& fire_request = static_cast<CAISoldierFireAction*>(child)->GetRequest();
        EXPECT_EQ(fire_request.fire_mode, 1u);
        EXPECT_EQ(fire_request.options & ~(kTeamFireNoLOS | kTeamFirePlainOption | kTeamFireExplicitPoint), 0u);
      }
      if (child->AsSoldierSelfPreservation() != nullptr) {
        ++keeps;
        // Kept in place at its body position, watching the threat that
        // exposes it.
        using Keep = CAISoldierSelfPreservationActionRequest;
        EXPECT_EQ(static_cast<CAISoldierSelfPreservationAction*>(child)->GetRequest().flags,
                  Keep::kExposingThreat | Keep::kKeepPlace | Keep::kPositionGiven);
      }
      if (child->AsTeamGetLOS() != nullptr) {
        ++sights;
        units = static_cast<CAITeamGetLOSAction*>(child)->GetRequest().unit_count;
      }
    }
    EXPECT_EQ(fires, c.fire_children);
    EXPECT_EQ(keeps, c.self_preservation);
    EXPECT_EQ(sights, c.sight_children);
    EXPECT_EQ(units, c.sight_units);
    EXPECT_EQ(fire->IsFinished(), c.finished);
    // The finish takes the mark off every soldier.
    fire->Finish(kFinishInterrupted);
    for (CAISoldier* member : members_) EXPECT_EQ(member->flag_b & CAISoldier::kFlagTeamFire, 0u);
  }
}

TEST_F(TeamActionsTest, WithAnExplicitPointSlotTwoFiresWithSlotThreesSlot) {
  CAITeam* team = TeamOf({2, 3, 4});
  CAIPositionRecord slots[5];
  slots[2] = Slot(Member(2), Vector3{1, 0, 0});
  slots[3] = Slot(Member(3), Vector3{0, 0, 1});
  slots[4] = Slot(Member(4), Vector3{0, 0, 1});
  CAITarget goal;
  const Vector3 point{3, 0, -50};
  CAITeamFireActionRequest request(team, goal, &point, nullptr, nullptr, nullptr, 0, slots,
                                   kTeamFireNoLOS | kTeamFireModeTwo);
  auto* fire = static_cast<CAITeamFireAction*>(Table().Find(CAITeamFireAction::Queue(request)));
  ASSERT_TRUE(fire->Start());
  EXPECT_NE(team->team_flags & 0x400u, 0u);
  for (CAIAction* child : Children(fire)) {
    const auto& fire_request = static_cast<CAISoldierFireAction*>(child)->GetRequest();
    // Fire mode 0 with option 0x1 is 2; the explicit point is where they
    // stand.
    EXPECT_EQ(fire_request.fire_mode, 2u);
    EXPECT_EQ(fire_request.stand_point.z, -50.0f);
    if (child->GetOwnerActor() == Member(2)) {
      EXPECT_EQ(fire_request.aim_point.x, fire->fire_points[3].x);
      EXPECT_EQ(fire_request.aim_point.z, fire->fire_points[3].z);
    }
  }
  EXPECT_EQ(Children(fire).size(), 3u);
}

TEST_F(TeamActionsTest, MembersOutsideTheFiveSlotsAreLeftOutAndALeaderlessTeamEndsAtStart) {
  CAITeam* team = TeamOf({5, 6});
  CAIPositionRecord slots[5];
  CAITarget goal;
  CAITeamFireActionRequest request(team, goal, nullptr, nullptr, nullptr, nullptr, 0, slots, kTeamFireNoLOS);
  auto* fire = static_cast<CAITeamFireAction*>(Table().Find(CAITeamFireAction::Queue(request)));
  team->leader = members_[0]->GetUnit();
  ASSERT_TRUE(fire->Start());
  EXPECT_TRUE(fire->children.IsEmpty());
  EXPECT_TRUE(fire->IsFinished());
  CAITeamFireActionRequest again(team, goal, nullptr, nullptr, nullptr, nullptr, 0, slots, 0);
  auto* second = static_cast<CAITeamFireAction*>(Table().Find(CAITeamFireAction::Queue(again)));
  team->leader = nullptr;
  ASSERT_TRUE(second->Start());
  EXPECT_TRUE(second->IsFinished());
  EXPECT_TRUE(second->children.IsEmpty());
}

TEST_F(TeamActionsTest, ACarryingSoldierMovesInTheCarryStates) {
  struct Case {
    int32_t state;
    int32_t expected;
  };
  for (const Case& c : {Case{5, 23}, Case{0, 24}, Case{23, 23}, Case{24, 24}, Case{12, 23}}) {
    int32_t state = c.state;
    int32_t mode = 1;
    AICarryAdjustMove(state, mode);
    EXPECT_EQ(state, c.expected) << c.state;
    EXPECT_EQ(mode, 4);
  }
  // Through the action: a soldier carrying a comrade without the carry flag.
  CAISoldier& carrier = NewSoldier();
  CAISoldier& carried = NewSoldier();
  carrier.linked_object = carried.GetUnit();
  AIPointList points;
  points.PushBack(AIPoint{5, 0, 5});
  CAISoldierMoveActionRequest request(&carrier, Vector3{0, 0, 1}, points, 1, 5, nullptr, 0);
  auto* move = static_cast<CAISoldierMoveAction*>(Table().Find(CAISoldierMoveAction::Queue(request)));
  ASSERT_NE(move, nullptr);
  EXPECT_EQ(move->GetRequest().arrival_pose, 23);
  EXPECT_EQ(move->GetRequest().locomotion, 4);
  carrier.carry_flag = true;
  auto* flagged = static_cast<CAISoldierMoveAction*>(Table().Find(CAISoldierMoveAction::Queue(request)));
  EXPECT_EQ(flagged->GetRequest().arrival_pose, 5);
}

TEST_F(TeamActionsTest, ASoldierMoveWalksStopsWhenCutShortAndOnlyTurnsForNoWalk) {
  CAISoldier& soldier = NewSoldier();
  AIPointList points;
  points.PushBack(AIPoint{5, 0, 5});
  CAISoldierMoveActionRequest request(&soldier, Vector3{1, 0, 0}, points, 1, 6, nullptr, 0);
  const CAIActionHandle handle = CAISoldierMoveAction::Queue(request);
  ASSERT_EQ(soldier.AddAction(handle, kChannelKindCode, nullptr, false), 0);
  auto* move = static_cast<CAISoldierMoveAction*>(Table().Find(handle));
  ASSERT_TRUE(move->Start());
  EXPECT_TRUE(soldier.IsWalkingPath());
  EXPECT_EQ(soldier.movement_state, 6);
  EXPECT_NE(soldier.flag_a & kSoldierBusy, 0u);
  EXPECT_TRUE(move->Update(0.033f));
  EXPECT_FALSE(move->IsFinished());
  // Cut short: the soldier stops in state 0, facing its facing.
  move->Finish(kFinishInterrupted);
  EXPECT_EQ(soldier.movement_state, 0);
  EXPECT_EQ(soldier.flag_a & kSoldierBusy, 0u);
  EXPECT_NE(soldier.flag_a & kSoldierSelfPreservationAllowed, 0u);
  // No walk at all: the soldier only turns and the move ends in its start.
  AIPointList none;
  CAISoldierMoveActionRequest turn(&soldier, Vector3{1, 0, 0}, none, 1, 0, nullptr, 0);
  auto* turning = static_cast<CAISoldierMoveAction*>(Table().Find(CAISoldierMoveAction::Queue(turn)));
  ASSERT_TRUE(turning->Start());
  EXPECT_TRUE(turning->IsFinished());
  EXPECT_NEAR(soldier.body_yaw, 1.5707964f, 1e-6f);
  // A move whose soldier is gone ends with the base finish only.
  CAISoldierMoveActionRequest orphan(&soldier, Vector3{1, 0, 0}, points, 1, 0, nullptr, 0);
  auto* lost = static_cast<CAISoldierMoveAction*>(Table().Find(CAISoldierMoveAction::Queue(orphan)));
  lost->owner_unit = nullptr;
  EXPECT_TRUE(lost->Finish(kFinishInterrupted));
  EXPECT_TRUE(lost->IsFinished());
}

TEST_F(TeamActionsTest, ANormalFinishOfASoldierMoveWaitsForTheCharactersIdleClip) {
  TrackRt stop;
  stop.id = 5;
  stop.length = 0.5f;
  CSoldier* character = new CSoldier;
  {
    CAISoldier soldier;
    soldier.SetUnit(character);
    soldier.Init(0);
    AIPointList points;
    points.PushBack(AIPoint{5, 0, 5});
    auto queue_move = [&] {
      CAISoldierMoveActionRequest request(&soldier, Vector3{1, 0, 0}, points, 1, 0, nullptr, 0);
      const CAIActionHandle handle = CAISoldierMoveAction::Queue(request);
      soldier.AddAction(handle, kChannelKindCode, nullptr, false);
      return static_cast<CAISoldierMoveAction*>(Table().Find(handle));
    };
    CAISoldierMoveAction* move = queue_move();
    ASSERT_NE(move, nullptr);
    // The stop clip leads the character's queue: a normal finish is refused
    // and changes nothing; once the idle clip is in front it goes through.
    character->QueueAnimation(anim_kind::kMoveStop, 0, 0.0f, 0.0f, ClipHandle(&stop), 0.0f, 1.0f, 1.0f, {});
    ASSERT_NE(character->QueueHead(), nullptr);
    EXPECT_FALSE(move->Finish(kFinishNormal));
    EXPECT_FALSE(move->IsFinished());
    character->ClearAnimationQueue();
    character->QueueAnimation(anim_kind::kIdle, 0, 0.0f, 0.0f, ClipHandle(&stop), 0.0f, 1.0f, 1.0f, {});
    EXPECT_TRUE(move->Finish(kFinishNormal));
    EXPECT_TRUE(move->IsFinished());
    // A move cut short is not held up by the clip.
    CAISoldierMoveAction* cut = queue_move();
    ASSERT_NE(cut, nullptr);
    character->ClearAnimationQueue();
    character->QueueAnimation(anim_kind::kMoveStop, 0, 0.0f, 0.0f, ClipHandle(&stop), 0.0f, 1.0f, 1.0f, {});
    EXPECT_TRUE(cut->Finish(kFinishInterrupted));
    EXPECT_TRUE(cut->IsFinished());
    character->ClearAnimationQueue();
    for (int list = 0; list < CAIActor::kListCount; ++list) soldier.List(list).Clear();
  }
  character->Release();
}

TEST_F(TeamActionsTest, HaltStopsTheMembersInStaggeredBeats) {
  // Fire-team slots 0 to 5 stop at 0, 0.75, 0.5, 0.25, 0 and 0 seconds.
  CAITeam* team = TeamOf({0, 1, 2, 3, 4, 5});
  team->team_flags &= ~static_cast<uint32_t>(kTeamNoStagger);
  for (CAISoldier* member : members_) {
    member->movement_state = 4;
    member->movement_sets = kMovementSetA;  // standing: it comes to rest
  }
  CAITeamHaltActionRequest request(team);
  const CAIActionHandle handle = CAITeamHaltAction::Queue(request);
  ASSERT_FALSE(handle.IsNone());
  ASSERT_EQ(team->AddAction(handle, kChannelSoldier, nullptr, false), 4);
  auto* halt = static_cast<CAITeamHaltAction*>(Table().Find(handle));
  const float expected[6] = {0.0f, 0.75f, 0.5f, 0.25f, 0.0f, 0.0f};
  float stopped_at[6] = {-1, -1, -1, -1, -1, -1};
  const float dt = 0.05f;
  for (int frame = 0; frame < 19; ++frame) {
    ASSERT_TRUE(halt->Update(dt));
    for (int slot = 0; slot < 6; ++slot) {
      if (stopped_at[slot] < 0 && Member(slot)->movement_state != 4) stopped_at[slot] = halt->elapsed;
    }
  }
  EXPECT_NE(halt->state & CAITeamHaltAction::kCleared, 0u);
  for (int slot = 0; slot < 6; ++slot) {
    // The first frame past the delay.
    EXPECT_GT(stopped_at[slot], expected[slot]) << slot;
    EXPECT_LE(stopped_at[slot], expected[slot] + dt + 1e-4f) << slot;
  }
}

// The halt waits while the team's leader follows someone who is up; once
// the followed soldier is down (or the follow state is idle) it goes on.
TEST_F(TeamActionsTest, AHaltWaitsWhileTheLeaderFollowsSomeoneWhoIsUp) {
  struct Case {
    const char* name;
    uint32_t follow_state;
    bool followed_down;
    bool followed_dead;
    bool waits;
  };
  const Case cases[] = {
      {"following one who is up", 1, false, false, true},
      {"follow state idle", 0, false, false, false},
      {"followed is down", 1, true, false, false},
      {"followed is dead", 1, false, true, false},
  };
  CAITeam* team = TeamOf({1, 2, 3, 4});
  CAISoldier& followed = NewSoldier();
  CAISoldier* leader = team->GetLeaderSoldier();
  ASSERT_NE(leader, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    leader->follow_unit = followed.GetUnit();
    leader->follow_state = c.follow_state;
    followed.down = c.followed_down;
    followed.dead = c.followed_dead;
    CAITeamHaltActionRequest request(team);
    const CAIActionHandle handle = CAITeamHaltAction::Queue(request);
    ASSERT_EQ(team->AddAction(handle, kChannelSoldier, nullptr, false), 4);
    auto* halt = static_cast<CAITeamHaltAction*>(Table().Find(handle));
    ASSERT_NE(halt, nullptr);
    for (int frame = 0; frame < 3; ++frame) ASSERT_TRUE(halt->Update(0.05f));
    EXPECT_NE(halt->state & CAITeamHaltAction::kUpdated, 0u);
    EXPECT_EQ((halt->state & CAITeamHaltAction::kCleared) == 0, c.waits);
    EXPECT_EQ(halt->elapsed == 0.0f, c.waits);
    if (c.waits) {
      // He stops following: the halt goes on in the next frame.
      leader->follow_state = 0;
      ASSERT_TRUE(halt->Update(0.05f));
      EXPECT_NE(halt->state & CAITeamHaltAction::kCleared, 0u);
    }
    halt->Finish(kFinishInterrupted);
    Table().Step();
  }
  leader->follow_unit = nullptr;
}

TEST_F(TeamActionsTest, ARunningTakeCoverRefusesAHaltAndItsFinishEmptiesTheSquadsClaims) {
  CAITeam* team = TeamOf({1, 2, 3, 4});
  squad_->claimed_positions.PushBack(Vector3{9, 0, 9});  // another team's claim
  CAITeamTakeCoverActionRequest cover_request(team, nullptr, false, false);
  const CAIActionHandle cover_handle = CAITeamTakeCoverAction::Queue(cover_request);
  auto* cover = static_cast<CAITeamTakeCoverAction*>(Table().Find(cover_handle));
  ASSERT_NE(cover, nullptr);
  // Without a navigation world nobody finds cover: each member falls back
  // to the place it searched round; the finish empties the whole list.
  EXPECT_FALSE(cover->IsFinished());
  EXPECT_FALSE(squad_->claimed_positions.IsEmpty());
  cover->Finish(kFinishInterrupted);
  EXPECT_TRUE(squad_->claimed_positions.IsEmpty());
  EXPECT_NE(team->team_flags & kTeamTookCover, 0u);
  // A running take-cover (no-cancel) refuses a halt.
  auto* running = static_cast<CAITeamTakeCoverAction*>(Table().Find(CAITeamTakeCoverAction::Queue(cover_request)));
  running->flags &= ~kActionFinished;
  running->flags |= kActionNoCancel;
  ASSERT_EQ(team->AddAction(running->GetHandle(), kChannelKindCode, nullptr, false), 0);
  CAITeamHaltActionRequest halt(team);
  EXPECT_EQ(CAITeamHaltAction::Queue(halt), CAIActionHandle::None());
}

// A member firing from his place when the halt clears the team hands over
// to his end of fire (no-cancel): the halt leaves him to it, stops the
// others in their beats, and a second halt is refused while it runs.
TEST_F(TeamActionsTest, AHaltLeavesAMemberToTheEndOfFireItsClearHandsOverTo) {
  CAITeam* team = TeamOf({1, 2, 3, 4});
  team->team_flags |= kTeamNoStagger;
  for (CAISoldier* member : members_) {
    member->movement_state = 4;
    member->movement_sets = kMovementSetA;
  }
  CAISoldier* firer = Member(2);
  CAISoldierFireActionRequest fire_request(firer);
  fire_request.aim_point = Vector3{2, 0, 20};
  fire_request.stand_point = firer->GetPosition();
  fire_request.options |= CAISoldierFireActionRequest::kQueueEndFire;
  const CAIActionHandle fire_handle = CAISoldierFireAction::Queue(fire_request);
  auto* fire = static_cast<CAISoldierFireAction*>(Table().Find(fire_handle));
  ASSERT_NE(fire, nullptr);
  firer->AddAction(fire_handle, kChannelKindCode, nullptr, false);
  fire->state_flags |= CAISoldierFireAction::kInPosition;

  CAITeamHaltActionRequest request(team);
  const CAIActionHandle handle = CAITeamHaltAction::Queue(request);
  ASSERT_FALSE(handle.IsNone());
  ASSERT_EQ(team->AddAction(handle, kChannelSoldier, nullptr, false), 4);
  auto* halt = static_cast<CAITeamHaltAction*>(Table().Find(handle));
  ASSERT_TRUE(halt->Update(0.05f));
  ASSERT_NE(halt->state & CAITeamHaltAction::kCleared, 0u);
  // The clear finished his fire, which handed over to its end of fire.
  EXPECT_TRUE(fire->IsFinished());
  CAIAction* end = nullptr;
  for (int list = 0; list < CAIActor::kListCount; ++list) {
    for (const CAIActionHandle& held : firer->List(list)) {
      CAIAction* action = Table().Find(held);
      if (action != nullptr && !action->IsFinished() && action->AsSoldierEndFire() != nullptr) end = action;
    }
  }
  ASSERT_NE(end, nullptr);
  EXPECT_TRUE(end->HasFlag(kActionNoCancel));
  for (int frame = 0; frame < 10; ++frame) ASSERT_TRUE(halt->Update(0.05f));
  for (int slot : {1, 3, 4}) EXPECT_NE(Member(slot)->movement_state, 4u) << slot;
  EXPECT_EQ(firer->movement_state, 4u);
  EXPECT_FALSE(end->IsFinished());
  // While it runs no other halt is taken.
  CAITeamHaltActionRequest again(team);
  EXPECT_EQ(CAITeamHaltAction::Queue(again), CAIActionHandle::None());
  halt->Finish(kFinishInterrupted);
}

TEST_F(TeamActionsTest, ALeaderDownEndsATakeCoverAtOnce) {
  CAITeam* team = TeamOf({1, 4});
  Member(4)->down = true;
  squad_->claimed_positions.Clear();
  CAITeamTakeCoverActionRequest request(team, nullptr, false, false);
  auto* cover = static_cast<CAITeamTakeCoverAction*>(Table().Find(CAITeamTakeCoverAction::Queue(request)));
  ASSERT_NE(cover, nullptr);
  EXPECT_TRUE(cover->IsFinished());
  EXPECT_EQ(team->team_flags & kTeamTookCover, 0u);
  EXPECT_TRUE(cover->children.IsEmpty());
}

TEST_F(TeamActionsTest, APreviewIsAPlanThatChangesNothingKeptInStep) {
  CAITeam* team = TeamOf({1, 2, 3, 4});
  CAIManager& ai = CAIManager::Get();
  const uint32_t handle = CActorHandle::FromActor(team);
  const uint32_t checksum = team->GetSyncChecksum();
  const uint32_t next_id = Table().NextId();
  const int used = Table().UsedSlotCount();
  AIFormationPreview& preview = ai.formation_preview;
  preview.flags = AIFormationPreview::kValid;
  const Vector3 point{10, 0, 10};
  AIPreviewMoveOrder(preview, handle, &point);
  // No move order can lay it out yet: invalid, and nothing else changed.
  EXPECT_FALSE(preview.IsValid());
  EXPECT_EQ(team->GetSyncChecksum(), checksum);
  EXPECT_EQ(Table().NextId(), next_id);
  EXPECT_EQ(Table().UsedSlotCount(), used);
  // A stale handle answers false and leaves the preview as it was.
  preview.flags = AIFormationPreview::kValid;
  Vector3 positions[5];
  int count = -1;
  EXPECT_FALSE(AIResolveFormationPosition(preview, handle + 0x10000, point, positions, count));
  EXPECT_TRUE(preview.IsValid());
  EXPECT_EQ(count, -1);
  // Without a commanded soldier the frame's preview keeps its state.
  ai.UpdateFormationPreview();
  EXPECT_TRUE(preview.IsValid());
  // The occupied slots are the anchor plus the offsets of the slots both
  // assigned and present, in slot order.
  CAIFormation formation;
  formation.anchor = Vector3{1, 0, 1};
  for (int slot : {0, 2, 3, 4}) {
    formation.assigned[slot] = 1;
    formation.active[slot] = 1;
    formation.offsets[slot] = Vector3{static_cast<float>(slot), 0, 0};
  }
  formation.active[3] = 0;
  EXPECT_EQ(AIOccupiedSlotPositions(formation, positions), 3);
  EXPECT_EQ(positions[0].x, 1.0f);
  EXPECT_EQ(positions[1].x, 3.0f);
  EXPECT_EQ(positions[2].x, 5.0f);
}

}  // namespace
