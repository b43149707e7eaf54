// The soldier fire action on soldiers without a level: the phase timing by
// fire-team slot, the aim and spread rules of a shot, the corner geometry,
// the saved request and its refusals, the re-aim of a player's order, the
// in-position radii and the call-outs of friends in the line of fire.
#include "ai/actions/soldier_fire_action.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ai/actions/soldier_actions.h"
#include "ai/actions/team_actions.h"
#include "ai/ai_manager.h"
#include "ai/ai_team.h"
#include "ai/ai_test_support.h"
#include "ai/ai_tuning.h"
#include "ai/leader_record.h"
#include "ai/nav/nav_cell.h"
#include "core/serial/bit_buffer.h"
#include "rules/side_relations.h"

namespace {

using Request = CAISoldierFireActionRequest;

// Fixture for tests that drive a soldier fire action by hand, with no level loaded. A test
// typically fills a request, queues it through QueueFire, writes the action's state or the
// soldier's flags directly, calls a single step such as Update, Start or Finish, and reads the
// public fields afterwards. The side-relation rules are a process-wide singleton that the action
// reads, so the fixture copies them before changing them and puts them back at the end. A few
// tests use no action at all and check the free geometry and aim functions or the request's
// serialization.
class SoldierFireActionTest : public AITest {
 protected:
  void SetUp() override {
    AITest::SetUp();
    // The copies must be taken before the assignments below, otherwise TearDown would put the
    // test's values back instead of the ones found here.
    saved_rules_ = CSideRelations::Get().rules;
    saved_rules_set_ = CSideRelations::Get().rules_sets[0];
    CAITuning::Get().SetDefaults();
    // Expected numbers further down hang on these rules: 0.95 is the sector a request receives
    // when its own is below -1, 25 lies between the call-out distances 20 and 30, and 2.0 seconds
    // make the twenty steps of 0.1 in the recovery test. Change one and its test must change too.
    CSideRelations::Get().rules.firing_sectordot = 0.95f;
    CSideRelations::Get().rules.firing_friendlyrange = 25.0f;
    CSideRelations::Get().rules.suppressed_recoverytime = 2.0f;
  }
  void TearDown() override {
    // GoogleTest runs TearDown even after a failed ASSERT has left the test body, so the shared
    // rules are restored on that path as well. Tests may therefore write rules_sets[0] without
    // cleaning up themselves.
    CSideRelations::Get().rules = saved_rules_;
    CSideRelations::Get().rules_sets[0] = saved_rules_set_;
    AITest::TearDown();
  }
  // Queues the request and attaches the resulting action to the soldier. The handle is looked up
  // in the action table first; if it finds nothing, the soldier is left alone and null comes back,
  // which is why callers assert on the result. The cast holds because the handle comes from
  // CAISoldierFireAction::Queue. The request is passed by non-const reference, so a test reads the
  // values in use from GetRequest of the action.
  CAISoldierFireAction* QueueFire(CAISoldier& soldier, Request& request) {
    const CAIActionHandle handle = CAISoldierFireAction::Queue(request);
    auto* action = static_cast<CAISoldierFireAction*>(Table().Find(handle));
    if (action != nullptr) soldier.AddAction(handle, 99, nullptr, false);
    return action;
  }
  CSideRelations::RulesValues saved_rules_{};
  int8_t saved_rules_set_ = 0;
};

// The delay falls by a quarter second per slot, (4 - slot) * 0.25: slot 1 waits 0.75 s and slot 4
// does not wait. The spacing makes the members of a fire team act one after another.
TEST_F(SoldierFireActionTest, LaterSlotsStartEachPhaseLaterUnlessTheRecordFlagsAllAtOnce) {
  struct Case {
    int32_t slot;
    float delay;
  };
  const Case cases[] = {{1, 0.75f}, {2, 0.5f}, {3, 0.25f}, {4, 0.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slot);
    CAISoldier& soldier = NewSoldier();
    // The slot has to be set before queueing, because stagger_timer is already filled from it when
    // QueueFire returns; no Update has run when it is checked below. For slot 1 it then holds 0.25
    // * 0.75 = 0.1875.
    soldier.fire_team_slot = c.slot;
    Request request(&soldier);
    CAISoldierFireAction* fire = QueueFire(soldier, request);
    ASSERT_NE(fire, nullptr);
    EXPECT_FLOAT_EQ(fire->StaggerDelay(), c.delay);
    // The first phase keeps a quarter of the delay.
    EXPECT_FLOAT_EQ(fire->stagger_timer, 0.25f * c.delay);
    // Entering an up phase takes the whole delay.
    fire->state = CAISoldierFireAction::kBeginUp;
    // One step is enough to leave kBeginUp, and the step's own 0.01 s is not taken off the new
    // timer: slot 1 reads 0.75 afterwards, not 0.74.
    fire->Update(0.01f);
    EXPECT_FLOAT_EQ(fire->stagger_timer, c.delay);
    EXPECT_EQ(fire->state, CAISoldierFireAction::kRaisePose);

    // StaggerDelay and UpTime look at the leader record when they are called, so a flag raised in
    // the middle of the action takes effect at once: the delay drops to zero for any of the four
    // slots and the up time becomes 10.
    soldier.GetLeaderRecord().flags |= kRecordSuppressionPending;
    EXPECT_EQ(fire->StaggerDelay(), 0.0f);
    EXPECT_EQ(fire->UpTime(), 10.0f);
  }
}

// Entering the recovery loads phase_timer with suppressed_recoverytime, and the steps after that
// count it down until the soldier goes to kUp.
TEST_F(SoldierFireActionTest, TheHoldEndsInTheRulesRecoveryTimeBeforeTheSoldierRises) {
  CAISoldier& soldier = NewSoldier();
  Request request(&soldier);
  CAISoldierFireAction* fire = QueueFire(soldier, request);
  ASSERT_NE(fire, nullptr);
  fire->state = CAISoldierFireAction::kBeginRecover;
  fire->Update(0.01f);
  EXPECT_EQ(fire->state, CAISoldierFireAction::kRecover);
  EXPECT_FLOAT_EQ(fire->phase_timer, 2.0f);
  int frames = 0;
  // Two seconds in steps of 0.1 make 20 updates, the last of which changes the state. The bound of
  // 1000 only keeps a recovery that never ends from hanging the test run.
  while (fire->state == CAISoldierFireAction::kRecover && frames < 1000) {
    fire->Update(0.1f);
    ++frames;
  }
  EXPECT_EQ(fire->state, CAISoldierFireAction::kUp);
  EXPECT_EQ(frames, 20);
}

// A sector below -1 means that none was given, so the rules' value takes its place. Exactly -1 is
// a real value and is kept, since no cosine is smaller and the sector then covers every direction.
TEST_F(SoldierFireActionTest, TheSectorOfTheRulesReplacesTheMarkerValue) {
  CAISoldier& soldier = NewSoldier();
  struct Case {
    float given;
    float used;
  };
  for (const Case& c : {Case{-1.5f, 0.95f}, Case{-1.0f, -1.0f}, Case{0.5f, 0.5f}}) {
    Request request(&soldier);
    request.sector_dot = c.given;
    CAISoldierFireAction* fire = QueueFire(soldier, request);
    ASSERT_NE(fire, nullptr);
    EXPECT_FLOAT_EQ(fire->GetRequest().sector_dot, c.used) << c.given;
    // The flag follows the value given, not the one put in its place: -1.5 ends up as 0.95 and
    // still leaves kSectorLimited clear, while 0.5 sets it.
    EXPECT_EQ((fire->state_flags & CAISoldierFireAction::kSectorLimited) != 0, c.given > -1.0f);
  }
}

TEST_F(SoldierFireActionTest, NoShotWhileTheWeaponPointsMoreThanTheShotCosineAway) {
  struct Case {
    float degrees;
    bool allowed;
  };
  // The angle is derived from the cosine limit so that the cases can sit half a degree to either
  // side of it: the cosine is about 0.972 at limit - 0.5, which is allowed, and about 0.968 at
  // limit + 0.5, which is refused.
  const float limit = std::acos(0.97f) * 180.0f / 3.14159265f;  // about 14 degrees
  for (const Case& c : {Case{0.0f, true}, Case{limit - 0.5f, true}, Case{limit + 0.5f, false}, Case{90.0f, false}}) {
    const float r = c.degrees * 3.14159265f / 180.0f;
    // The look vector is tilted upward on purpose. With its height counted, the cosine at 0
    // degrees would be 1 / sqrt(1.09), about 0.958, and the first case would be refused; it passes
    // because only the horizontal directions are compared.
    const Vector3 look{0.0f, 0.3f, 1.0f};
    const Vector3 aim{std::sin(r), 0.0f, std::cos(r)};
    EXPECT_EQ(AIFireAimAllows(look, aim), c.allowed) << c.degrees;
  }
}

TEST_F(SoldierFireActionTest, ASingleShotSpreadsByTheOrdersSteadiness) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float steadiness;
    float spread;
  };
  // The spread is 10 * (1 - steadiness) with the steadiness held to 0..1, so 0.75 gives 2.5, 3
  // counts as 1 and -2 as 0. A NaN gives no spread at all, rather than passing on into the shot's
  // direction.
  for (const Case& c : {Case{0.75f, 2.5f}, Case{1.0f, 0.0f}, Case{0.0f, 10.0f}, Case{3.0f, 0.0f}, Case{-2.0f, 10.0f},
                        Case{nan, 0.0f}}) {
    EXPECT_FLOAT_EQ(AIPlayerShotSpread(c.steadiness), c.spread) << c.steadiness;
  }
}

TEST_F(SoldierFireActionTest, TheCoverCornerPointLiesOutFromTheWallAndPastItsEnd) {
  CNavCell cell;
  cell.SetEnds(Vector3{0.0f, 0.0f, 0.0f}, Vector3{10.0f, 0.0f, 0.0f});
  Vector3 out;
  // The wall runs along x from 0 to 10. The point lies 0.4 beyond the given end and 0.5 out from
  // the wall, here toward positive z, which gives (10.4, 0, 0.5). At the other end only the shift
  // along the wall changes sign; the side of the wall stays the same.
  GetCoverCornerPosition(&cell, Vector3{10.0f, 0.0f, 0.0f}, out);
  EXPECT_NEAR(out.x, 10.4f, 1e-5f);
  EXPECT_NEAR(out.y, 0.0f, 1e-5f);
  EXPECT_NEAR(out.z, 0.5f, 1e-5f);
  // At the start the point lies past the start.
  GetCoverCornerPosition(&cell, Vector3{0.0f, 0.0f, 0.0f}, out);
  EXPECT_NEAR(out.x, -0.4f, 1e-5f);
  EXPECT_NEAR(out.z, 0.5f, 1e-5f);
}

TEST_F(SoldierFireActionTest, TheRequestReadsBackWhatItSavedAndRefusesValuesOutOfRange) {
  CAISoldier& soldier = NewSoldier();
  Request request(&soldier);
  request.kind = Request::kExposed;
  request.aim_point = {1, 2, 3};
  request.stand_point = {4, 5, 6};
  request.fire_duration = 7.5f;
  request.sector_dot = 0.5f;
  request.shots_left = 3;
  request.single_shot = 1;
  request.steadiness = 0.75f;
  request.options = Request::kPlayerOrder | Request::kHoldFire | Request::kEdgeSideGiven;
  CBitBuffer buffer(4096);
  // Passes 2 and 4 write, and 3 and 5 read back what they wrote, in the same order. Both sides
  // share one buffer, so it has to be rewound before the reading starts.
  for (int pass : {2, 4}) ASSERT_TRUE(request.Serialize(buffer, pass));
  const uint32_t written = buffer.GetPosition();
  Request copy;
  ASSERT_TRUE(buffer.SetPosition(0));
  for (int pass : {3, 5}) ASSERT_TRUE(copy.Serialize(buffer, pass));
  // Reading must consume exactly as many bits as were written. A field added to only one side
  // would shift whatever is serialized after the request.
  EXPECT_EQ(buffer.GetPosition(), written);
  EXPECT_EQ(copy.kind, Request::kExposed);
  EXPECT_EQ(copy.aim_point.z, 3.0f);
  EXPECT_EQ(copy.stand_point.x, 4.0f);
  EXPECT_EQ(copy.fire_duration, 7.5f);
  EXPECT_EQ(copy.sector_dot, 0.5f);
  EXPECT_EQ(copy.shots_left, 3);
  EXPECT_EQ(copy.single_shot, 1u);
  EXPECT_EQ(copy.steadiness, 0.75f);
  EXPECT_EQ(copy.options, request.options);
  // The test never sets corner_side_given on the saved request; on the copy it is rebuilt from the
  // kEdgeSideGiven option.
  EXPECT_TRUE(copy.corner_side_given);

  // Each bad value alone refuses the read.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Bad {
    const char* what;
    void (*spoil)(Request&);
  };
  // Each entry spoils a single field of an otherwise untouched request, so a refusal can be put
  // down to that field. The lambdas capture nothing, which is what lets them convert to the plain
  // function pointer in Bad.
  const Bad bad[] = {
      {"shots below -1", [](Request& r) { r.shots_left = -2; }},
      {"single shot 2", [](Request& r) { r.single_shot = 2; }},
      {"flag bit 30", [](Request& r) { r.options |= 1u << 30; }},
      {"steadiness not finite", [](Request& r) { r.steadiness = std::numeric_limits<float>::infinity(); }},
      {"aim point not finite", [](Request& r) { r.aim_point.y = std::numeric_limits<float>::quiet_NaN(); }},
  };
  (void)nan;
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.what);
    Request spoiled(&soldier);
    b.spoil(spoiled);
    CBitBuffer out(4096);
    // Writing does not check the values: the spoiled request is saved without complaint, and the
    // refusal comes when it is read.
    for (int pass : {2, 4}) ASSERT_TRUE(spoiled.Serialize(out, pass));
    Request read;
    ASSERT_TRUE(out.SetPosition(0));
    // Pass 3 still succeeds, as none of the spoiled fields is checked there; they are refused in
    // pass 5.
    ASSERT_TRUE(read.Serialize(out, 3));
    EXPECT_FALSE(read.Serialize(out, 5));
  }
  // A short stream is refused too.
  CBitBuffer short_buffer(16);
  Request read;
  EXPECT_FALSE(read.Serialize(short_buffer, 5));
}

TEST_F(SoldierFireActionTest, RetargetReAimsTheRunningActionAndRefusesPointsThatAreNotFinite) {
  CAISoldier& soldier = NewSoldier();
  Request request(&soldier);
  request.aim_point = {0, 0, 10};
  request.options = Request::kPlayerOrder;
  CAISoldierFireAction* fire = QueueFire(soldier, request);
  ASSERT_NE(fire, nullptr);
  fire->state = CAISoldierFireAction::kFire;
  // Both arguments are checked before anything is changed. After a refused call the old aim point
  // and the kFire state are still in place, so the running action carries on undisturbed.
  EXPECT_FALSE(fire->Retarget(Vector3{std::numeric_limits<float>::quiet_NaN(), 0, 0}, 0.5f));
  EXPECT_FALSE(fire->Retarget(Vector3{1, 0, 1}, std::numeric_limits<float>::infinity()));
  EXPECT_EQ(fire->GetRequest().aim_point.z, 10.0f);
  EXPECT_EQ(fire->state, CAISoldierFireAction::kFire);

  // An accepted call limits the sector cosine to 1, so 3.0 is stored as 1.0, and sends the action
  // back to kWaitPosition with kRetargetPending set, so the soldier takes up his position again
  // for the new point.
  ASSERT_TRUE(fire->Retarget(Vector3{5, 0, 5}, 3.0f));
  EXPECT_EQ(fire->GetRequest().aim_point.x, 5.0f);
  EXPECT_EQ(fire->GetRequest().sector_dot, 1.0f);
  EXPECT_EQ(fire->state, CAISoldierFireAction::kWaitPosition);
  EXPECT_NE(fire->state_flags & CAISoldierFireAction::kRetargetPending, 0u);
  // Still the one action of the soldier.
  int fire_actions = 0;
  // The action may sit in any of the actor's lists, so all of them are searched. AsSoldierFire
  // gives null for other kinds of action. A count of one shows that the re-aim reused the running
  // action instead of queueing a second.
  for (int list = 0; list < CAIActor::kListCount; ++list) {
    for (const CAIActionHandle& handle : soldier.List(list)) {
      CAIAction* action = Table().Find(handle);
      if (action != nullptr && action->AsSoldierFire() != nullptr) ++fire_actions;
    }
  }
  EXPECT_EQ(fire_actions, 1);
}

TEST_F(SoldierFireActionTest, OverCoverTheSoldierIsInPositionWithinPointNineAndAtACornerWithinTwo) {
  CNavCell low_wall(0, nullptr, 0x40, 0.9f);
  low_wall.SetEnds(Vector3{-5.0f, 0.0f, 1.0f}, Vector3{5.0f, 0.0f, 1.0f});
  struct Case {
    int32_t mode;
    float distance;
    bool in_position;
  };
  // The pairs close in on the two limits from both sides: 0.85 and 0.95 around 0.9 for an exposed
  // fire, 1.9 and 2.1 around 2 for a corner. At a corner the soldier may thus stand more than
  // twice as far off and still count as in position.
  const Case cases[] = {{Request::kExposed, 0.85f, true},
                        {Request::kExposed, 0.95f, false},
                        {Request::kCorner, 1.9f, true},
                        {Request::kCorner, 2.1f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mode << " at " << c.distance);
    CAISoldier& soldier = NewSoldier();
    soldier.GetUnit()->SetPosition(Vector3{c.distance, 0.0f, 0.0f});
    Request request(&soldier);
    request.kind = c.mode;
    request.corner_cell = &low_wall;
    request.corner_side_given = true;
    request.options = Request::kRequirePosition;
    CAISoldierFireAction* fire = QueueFire(soldier, request);
    ASSERT_NE(fire, nullptr);
    EXPECT_EQ(fire->CheckInPosition(), c.in_position);
  }
}

TEST_F(SoldierFireActionTest, ACornerFireWithoutAWallToFireRoundEndsCutShort) {
  CAISoldier& soldier = NewSoldier();
  Request request(&soldier);
  request.kind = Request::kCorner;
  request.corner_side_given = true;
  CAISoldierFireAction* fire = QueueFire(soldier, request);
  ASSERT_NE(fire, nullptr);
  // The request names a corner but no corner_cell. Start returning true does not mean that the
  // action is running: it is done with starting and has already finished itself as interrupted, so
  // a caller has to look at IsFinished as well.
  EXPECT_TRUE(fire->Start());
  EXPECT_TRUE(fire->IsFinished());
  EXPECT_EQ(fire->finish_result, kFinishInterrupted);
}

TEST_F(SoldierFireActionTest, TheCornerSpotSkipsAWallTooShortToGiveADirectionAndTheEdgePointNeedsATarget) {
  CAISoldier& soldier = NewSoldier();
  CNavCell point_wall;
  // The ends are only 0.00001 apart. Dividing by such a length gives no usable direction, so the
  // wall must be passed over, and the spot that comes back has to be finite all the same.
  point_wall.SetEnds(Vector3{2.0f, 0.0f, 2.0f}, Vector3{2.0f, 0.0f, 2.00001f});
  Request request(&soldier);
  request.kind = Request::kCorner;
  request.corner_cell = &point_wall;
  request.corner_point = {2.0f, 0.0f, 2.0f};
  request.corner_side_given = true;
  CAISoldierFireAction* fire = QueueFire(soldier, request);
  ASSERT_NE(fire, nullptr);
  Vector3 spot{};
  EXPECT_TRUE(fire->FindCornerSpot(spot));
  EXPECT_TRUE(std::isfinite(spot.x) && std::isfinite(spot.z));
  // Nobody in the soldier's threats: no spot along the wall.
  Vector3 point{}, direction{};
  EXPECT_FALSE(fire->FindEdgeFirePoint(point, direction));
}

TEST_F(SoldierFireActionTest, AFriendOfAnotherTeamIsCalledOutAtTwentyButNotAtThirty) {
  CSideRelations::Get().rules_sets[0] = 0;
  struct Case {
    float distance;
    size_t called;
  };
  for (const Case& c : {Case{20.0f, 1}, Case{30.0f, 0}}) {
    SCOPED_TRACE(c.distance);
    // Both cases use the same team names, so the teams and actions of the previous case are
    // cleared first; otherwise its soldiers would still belong to FireA and FireB.
    CAIManager::Get().TeardownLevel();
    Table().ResetForLevel();
    CAISoldier& shooter = NewSoldier();
    CAISoldier& friend_ahead = NewSoldier();
    CAIManager::Get().AddSoldierToTeam(&shooter, CrcStringConst("FireA"), true, false, true);
    CAIManager::Get().AddSoldierToTeam(&friend_ahead, CrcStringConst("FireB"), true, false, true);
    CAIManager::Get().AddSoldierToTeam(&NewSoldier(), CrcStringConst("FireB"), true, false, true);
    // Friends: neither is hostile to or curious about the other.
    for (CAISoldier* s : {&shooter, &friend_ahead}) {
      s->threat_list.hostile_mask = 0;
      s->threat_list.curious_mask = 0;
    }
    shooter.GetUnit()->SetPosition(Vector3{0.0f, 0.0f, 0.0f});
    friend_ahead.GetUnit()->SetPosition(Vector3{0.0f, 0.0f, c.distance});
    // The friend stands straight ahead on the z axis, where the cosine to the view direction is 1
    // and well inside the cone of 0.9. That leaves the distance to decide: 20 is within
    // firing_friendlyrange of 25, 30 is not.
    shooter.view_direction = Vector3{0.0f, 0.0f, 1.0f};
    shooter.sight.cone_cosine = 0.9f;
    Request request(&shooter);
    CAISoldierFireAction* fire = QueueFire(shooter, request);
    ASSERT_NE(fire, nullptr);
    fire->UpdateCallouts();
    EXPECT_EQ(static_cast<size_t>(fire->callouts.Count()), c.called);
  }
}

// A soldier of the shooter's own fire team in the line is called out only
// while the team is split with its halves apart; bit 0x400 alone (the mark a
// formation move or a fire at an explicit point leaves) calls out nobody.
TEST_F(SoldierFireActionTest, AFriendOfTheOwnFireTeamIsCalledOutOnlyWhileItsHalvesActApart) {
  CSideRelations::Get().rules_sets[0] = 0;
  struct Case {
    const char* what;
    uint32_t flags;
    size_t called;
  };
  for (const Case& c : {Case{"whole", 0u, 0}, Case{"whole, marked 0x400", kTeamHold, 0},
                        Case{"split, together", kTeamSplit, 0}, Case{"split, apart", kTeamSplit | kTeamHold, 1}}) {
    SCOPED_TRACE(c.what);
    CAIManager::Get().TeardownLevel();
    Table().ResetForLevel();
    CAISoldier& shooter = NewSoldier();
    CAISoldier& friend_ahead = NewSoldier();
    for (CAISoldier* s : {&shooter, &friend_ahead, &NewSoldier()})
      CAIManager::Get().AddSoldierToTeam(s, CrcStringConst("FireA"), true, false, true);
    for (CAISoldier* s : {&shooter, &friend_ahead}) {
      s->threat_list.hostile_mask = 0;
      s->threat_list.curious_mask = 0;
    }
    CAITeam* team = shooter.GetTeam();
    ASSERT_NE(team, nullptr);
    ASSERT_EQ(friend_ahead.GetTeam(), team);
    // Both bits are cleared before the case's own are set, so the result does not depend on what
    // joining the team left in them, and the other team flags stay as they were.
    team->team_flags = (team->team_flags & ~uint32_t{kTeamSplit | kTeamHold}) | c.flags;
    shooter.GetUnit()->SetPosition(Vector3{0.0f, 0.0f, 0.0f});
    // At 10 the friend is well within the range of 25 and straight ahead, so neither distance nor
    // angle can keep him from being called out; only the team flags differ between the cases.
    friend_ahead.GetUnit()->SetPosition(Vector3{0.0f, 0.0f, 10.0f});
    shooter.view_direction = Vector3{0.0f, 0.0f, 1.0f};
    shooter.sight.cone_cosine = 0.9f;
    Request request(&shooter);
    CAISoldierFireAction* fire = QueueFire(shooter, request);
    ASSERT_NE(fire, nullptr);
    fire->UpdateCallouts();
    EXPECT_EQ(static_cast<size_t>(fire->callouts.Count()), c.called);
  }
}

TEST_F(SoldierFireActionTest, NoStartWhileTheTeamsLineOfSightPlanIsNotReady) {
  CAISoldier& soldier = NewSoldier();
  CAIManager::Get().AddSoldierToTeam(&soldier, CrcStringConst("FireA"), true, false, true);
  CAITeam* team = soldier.GetTeam();
  ASSERT_NE(team, nullptr);
  CAITeamGetLOSActionRequest sight_request(team);
  const CAIActionHandle sight_handle = CAITeamGetLOSAction::Queue(sight_request);
  ASSERT_NE(team->AddAction(sight_handle, 97, nullptr, false), 99);
  CAIAction* sight = Table().Find(sight_handle);
  ASSERT_NE(sight, nullptr);
  Request request(&soldier);
  request.aim_point = {0, 1, 10};
  CAISoldierFireAction* fire = QueueFire(soldier, request);
  ASSERT_NE(fire, nullptr);
  EXPECT_FALSE(team->IsLOSPlanReady());
  // False with the action unfinished means not yet: Start can be called again, and the second call
  // shows that waiting neither ends the action nor lets it through. Compare the corner without a
  // wall, where Start gives true and the action is over.
  EXPECT_FALSE(fire->Start());
  EXPECT_FALSE(fire->Start());
  EXPECT_FALSE(fire->IsFinished());
  // Once the plan is laid the action begins.
  static_cast<CAITeamGetLOSAction*>(sight)->sequencer.built = 1;
  EXPECT_TRUE(team->IsLOSPlanReady());
  EXPECT_TRUE(fire->Start());
}

}  // namespace

namespace {

TEST_F(SoldierFireActionTest, AnAlertingActionKeepsTheSoldierAlertedExceptWhileAnAirstrikeIsAwaited) {
  struct Case {
    int32_t state;
    uint32_t options;
    int32_t alert;
  };
  // The option alone does not decide it: the same kAlerting request raises the alert in kUp and
  // leaves it at 0 in kWaitAirstrike. The last case shows that kUp without the option raises
  // nothing.
  const Case cases[] = {{CAISoldierFireAction::kUp, Request::kAlerting, kAlertFiring},
                        {CAISoldierFireAction::kWaitAirstrike, Request::kAlerting, 0},
                        {CAISoldierFireAction::kUp, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    // A new soldier for each case, so an alert raised by an earlier one cannot show up in the
    // expected 0.
    CAISoldier& soldier = NewSoldier();
    Request request(&soldier);
    request.options = c.options | Request::kNoPositioning | Request::kHoldFire;
    CAISoldierFireAction* fire = QueueFire(soldier, request);
    ASSERT_NE(fire, nullptr);
    fire->state = c.state;
    fire->Update(0.01f);
    EXPECT_EQ(soldier.voice.alert_state, c.alert);
  }
}

TEST_F(SoldierFireActionTest, ASoldierTrackingItsTargetsAimsAtItsLastTargetPointUnlessItIsAPlayersOrder) {
  struct Case {
    bool tracking;
    uint32_t options;
    bool follows;
  };
  // Following replaces the aim point stored in the request: (0, 0, 5) becomes (7, 1, 9) after one
  // step. A player's order keeps its own point even while the soldier is tracking, so the order is
  // not pulled away to another target.
  const Case cases[] = {{true, 0, true}, {false, 0, false}, {true, Request::kPlayerOrder, false}};
  const Vector3 last{7.0f, 1.0f, 9.0f};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tracking);
    CAISoldier& soldier = NewSoldier();
    if (c.tracking) soldier.flag_b |= kSoldierTracksTargets;
    soldier.aim_target = last;
    Request request(&soldier);
    request.aim_point = Vector3{0.0f, 0.0f, 5.0f};
    request.options = c.options | Request::kNoPositioning | Request::kHoldFire;
    CAISoldierFireAction* fire = QueueFire(soldier, request);
    ASSERT_NE(fire, nullptr);
    fire->state = CAISoldierFireAction::kUp;
    fire->Update(0.01f);
    EXPECT_EQ(fire->GetRequest().aim_point.x == last.x && fire->GetRequest().aim_point.z == last.z, c.follows);
    // An interrupted finish ends the tracking.
    fire->Finish(kFinishInterrupted);
    // The flag must be clear in all the cases, including the player's order that ignored it while
    // running.
    EXPECT_EQ(soldier.flag_b & kSoldierTracksTargets, 0u);
  }
}

TEST_F(SoldierFireActionTest, AFinishClearsTheFireMarksOfTheStateWordAndKeepsTheLeadersMark) {
  CAISoldier& soldier = NewSoldier();
  soldier.flag_a |= kSoldierLeadsTeam;
  // These marks are set before queueing and have to be gone after the finish. The leader's mark
  // lives in another word, flag_a, which the finish must leave alone.
  soldier.state_word |= CAISoldier::kStateFireMark | CAISoldier::kStateEngaged;
  Request request(&soldier);
  request.aim_point = Vector3{0.0f, 0.0f, 5.0f};
  request.options = Request::kNoPositioning | Request::kHoldFire;
  CAISoldierFireAction* fire = QueueFire(soldier, request);
  ASSERT_NE(fire, nullptr);
  // The corner-standing mark as it was at the start comes back at the
  // finish.
  soldier.state_word |= CAISoldier::kStateStandsAtCorner;
  fire->Finish(kFinishNormal);
  EXPECT_NE(soldier.flag_a & kSoldierLeadsTeam, 0u);
  EXPECT_EQ(soldier.state_word & (CAISoldier::kStateFireMark | CAISoldier::kStateEngaged), 0u);
  EXPECT_EQ(soldier.state_word & CAISoldier::kStateStandsAtCorner, 0u);
}

}  // namespace
