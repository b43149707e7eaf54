// The member soldier's kinds, callbacks and reactions on soldiers of an
// empty level: courage by rank and officer, the orders each kind obeys, the
// grenade window and the grenade pool, the re-arm delays, the callbacks a
// decision cancels and the reload that rebuilds the triggers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/actions/ai_action.h"
#include "ai/actions/ai_action_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_tuning.h"
#include "world/ammo_pool.h"
#include "core/serial/bit_buffer.h"
#include "core/time/game_random.h"
#include "script/npc/behaviour/behavior.h"
#include "script/npc/group_manager.h"
#include "foundation/class_table.h"
#include "script/npc/group_member_ranks.h"
#include "script/npc/member_goals_advance.h"
#include "script/npc/member_goals_idle.h"
#include "script/npc/member_soldier.h"
#include "script/npc/member_soldier_test_support.h"
#include "script/npc/unit_script_test_support.h"
#include "script/script_manager.h"
#include "script/timer_trigger.h"
#include "script/waypoint_path.h"

namespace {

// Spawns member soldiers in an empty level, calls their decisions, reactions and saves directly,
// and then reads the traces these leave: pending callbacks, the goal tree, triggers and action
// ids. No frames are run, so a callback that gets armed stays pending for the checks to find. An
// order is written to the unit before the decision that reads it. Table-driven tests that spawn
// soldiers call TearDown and SetUp after a case, so names can be reused and nothing pending
// carries over; the last SetUp leaves a level for the fixture's own TearDown.
class MemberSoldierTest : public MemberSoldierFixture {
 protected:
  CMemberSoldier* Member(const char* name, const char* kind, const Vector3& at = Vector3{0.0f, 0.0f, 0.0f}) {
    return MemberOfKind(name, kind, at);
  }
  // Replaces the group's unit list instead of adding to it, then builds the group AI from that
  // list. A failed ASSERT here returns from this helper alone; the calling test still goes on.
  static void Group(const char* name, std::vector<const CCore*> units) {
    CGroup& group = CGroupManager::Get().GetOrCreateGroup(CrcString(0, name));
    group.units = std::move(units);
    ASSERT_NE(CGroupManager::Get().BuildGroupAI(CrcString(0, name)), nullptr);
  }
};

TEST_F(MemberSoldierTest, EachKindHasItsCourageAndTheOfficersBonusIsAskedEachTime) {
  // The expected numbers below hold for the default tuning, so the defaults are put in place
  // first.
  CAITuning::Get().SetDefaults();
  struct Case {
    const char* kind;
    const char* class_name;
    float alone;
    float under_officer;
  } cases[] = {
      {"Elite", "CMemberElite", 10.0f, 16.0f},     {"Regular", "CMemberRegular", 5.0f, 11.0f},
      {"Rookie", "CMemberRookie", 3.0f, 9.0f},     {"Fodder", "CMemberFodder", 4.5f, 4.5f},
      {"MP", "CMemberMP", 0.0f, 0.0f},             {"Officer", "CMemberOfficer", 3.0f, 3.0f},
      {"CMemberSoldier", "CMemberSoldier", 10.0f, 10.0f},
  };
  // An officer in the group adds 6 for three kinds: Elite 10 to 16, Regular 5 to 11, Rookie 3 to
  // 9. Fodder, MP, Officer and the plain member soldier show the same value in both columns.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    CMemberSoldier* member = Member("ranker", c.kind);
    ASSERT_NE(member, nullptr);
    EXPECT_EQ(std::string(member->GetClassName()), c.class_name);
    CMemberSoldier* officer = Member("leader", "Officer", Vector3{3.0f, 0.0f, 0.0f});
    // The officer is already spawned but left out of this group, so his mere presence in the level
    // must not give the bonus.
    Group("ranks", {member->GetUnit()});
    EXPECT_FLOAT_EQ(member->GetGuts(), c.alone);
    // Drops the first group, so that the same name is built afresh with the officer in it.
    CGroupManager::Get().Reset();
    Group("ranks", {member->GetUnit(), officer->GetUnit()});
    EXPECT_FLOAT_EQ(member->GetGuts(), c.under_officer);
    // The officer falls: the bonus goes at the next question.
    static_cast<CAISoldier*>(officer->GetActor())->down = true;
    // The group is not rebuilt after the officer goes down, so a Regular falls from 11 back to 5
    // only if the bonus is worked out on this call and not stored.
    EXPECT_FLOAT_EQ(member->GetGuts(), c.alone);
    TearDown();
    SetUp();
  }
}

TEST_F(MemberSoldierTest, FodderAndMPObeyOnlyPartOfTheirOrder) {
  // The fields checked against zero below are all set to nonzero values, so a zero in the obeyed
  // order means that the kind dropped the field.
  COrderParams order;
  order.selfPreservation = 1;
  order.flee = 2;
  order.advance = kAdvanceRandom;
  order.idle = kIdlePatrol;
  order.engage = kEngageNoFire;
  struct Case {
    const char* kind;
    bool keeps_self_preservation;
    bool keeps_advance;
    bool throws;
  } cases[] = {
      {"Fodder", false, false, false},
      {"MP", true, false, false},
      {"Regular", true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    CMemberSoldier* member = Member("obeyer", c.kind);
    member->GetUnit()->order = order;
    COrderParams obeyed;
    // GetOrder fills a separate copy, filtered by kind. Self-preservation and flee are dropped
    // together, as are advance and idle: Fodder loses both pairs, MP the second, Regular neither.
    // The engage setting passes through for all three.
    member->GetOrder(obeyed);
    EXPECT_EQ(obeyed.selfPreservation != 0, c.keeps_self_preservation);
    EXPECT_EQ(obeyed.flee != 0, c.keeps_self_preservation);
    EXPECT_EQ(obeyed.advance != 0, c.keeps_advance);
    EXPECT_EQ(obeyed.idle != 0, c.keeps_advance);
    EXPECT_EQ(obeyed.engage, kEngageNoFire);
    EXPECT_EQ(member->CanThrowGrenades(), c.throws);
    TearDown();
    SetUp();
  }
}

TEST(SearchWalkTest, TheWalkStopsAtAWallEndPastFiveAndNeverBeyondThirty) {
  const Vector3 start{0.0f, 0.0f, 0.0f};
  struct Case {
    std::vector<float> xs;
    std::vector<int32_t> classes;  // -1: no wall at the point
    int32_t stop;
    int32_t last;
  } cases[] = {
      {{3.0f, 6.0f}, {1, 0}, -1, 1},           // past 5.0 the point is of class 0
      {{3.0f, 6.0f}, {1, -1}, 1, 1},           // no wall: the class before holds
      {{5.0f, 8.0f}, {1, 2}, -1, 1},           // exactly 5.0 does not count
      {{5.0f, 5.5f}, {2, 1}, 1, 1},
      {{10.0f, 20.0f, 30.0f}, {0, 0, 0}, -1, 2},
      {{10.0f, 20.0f, 30.5f}, {0, 0, 1}, -1, 2},  // beyond 30.0 nothing is found
      {{10.0f, 20.0f, 29.5f}, {0, 0, 1}, 2, 2},
      {{}, {}, -1, -1},
  };
  // The points lie on the x axis from a start at zero, so x is the distance. With points at 3.0
  // and 6.0 of classes 1 and -1, the second has no wall and takes over class 1, and since 6.0 is
  // past 5.0 the walk stops at index 1.
  for (const Case& c : cases) {
    std::vector<Vector3> points;
    for (float x : c.xs) points.push_back(Vector3{x, 0.0f, 0.0f});
    // No case expects -2, so a call that left the output untouched would fail even for the empty
    // walk, which must write -1.
    int32_t last = -2;
    EXPECT_EQ(SearchWalkStop(start, points.data(), c.classes.data(), static_cast<int32_t>(points.size()), &last),
              c.stop)
        << c.xs.size();
    // The last index counts the point that ends the walk, even one out of range: with 10.0, 20.0
    // and 30.5 it is 2 although no stop is found.
    EXPECT_EQ(last, c.last);
  }
}

TEST_F(MemberSoldierTest, ALostTargetIsSearchedAtAPathPointOnlyWhenItIsFartherThanFive) {
  struct Case {
    float x;
    int32_t index;
  } cases[] = {{4.0f, -1}, {4.99f, -1}, {20.0f, 0}};
  // The member stands at the origin, so x is his distance from the path's single point: 4.99 gives
  // no index, 20.0 gives index 0.
  for (const Case& c : cases) {
    CWaypointPath lane;
    lane.name_hash = CrcStringConst("lane");
    lane.waypoints.push_back(CWaypoint{Vector3{c.x, 0.0f, 0.0f}, Vector3{1.0f, 0.0f, 0.0f}, 0});
    CScriptManager::Get().AddPath(std::move(lane));
    CMemberSoldier* member = Member("searcher", "Regular");
    COrderParams order;
    // The order names the path by the hash of its name, so this must match the name_hash of the
    // path added above.
    order.path = CrcStringConst("lane");
    member->GetUnit()->order = order;
    // The result is false whether or not a point was chosen; the path point index is what tells
    // the cases apart.
    EXPECT_FALSE(member->HandleKeepMoving(true));
    EXPECT_EQ(member->PathPointIndex(), c.index) << c.x;
    // Lost: the reaction re-arms idle, down and an enemy close, and arms the
    // flanked callback.
    EXPECT_TRUE(IsPending(member, CMemberSoldier::kOnIdleCallback));
    EXPECT_TRUE(IsPending(member, CMemberSoldier::kOnFlankedCallback));
    TearDown();
    SetUp();
  }
}

TEST_F(MemberSoldierTest, TheGrenadeWindowIsOpenAtBothEnds) {
  struct Case {
    float distance;
    bool in_reach;
  } cases[] = {{10.0f, false}, {10.01f, true}, {20.0f, true}, {29.99f, true}, {30.0f, false}, {5.0f, false}};
  // Both limits are excluded: 10.0 and 30.0 are out of reach while 10.01 and 29.99 are within it.
  for (const Case& c : cases) EXPECT_EQ(CMemberSoldier::InGrenadeWindow(c.distance), c.in_reach) << c.distance;
}

TEST_F(MemberSoldierTest, AGrenadeIsTakenFromTheSquadsPoolUnlessItIsEmpty) {
  struct Case {
    int32_t grenades;
    bool taken;
    int32_t left;
  } cases[] = {{3, true, 2}, {1, true, 0}, {0, false, 0}};
  // Taking the last grenade succeeds and leaves 0; a further attempt fails and the count stays at
  // 0 instead of going negative.
  for (const Case& c : cases) {
    CAmmoPool pool;
    pool.Set(CAmmoPool::kFragGrenades, c.grenades);
    EXPECT_EQ(CMemberSoldier::TakeGrenade(&pool), c.taken) << c.grenades;
    EXPECT_EQ(pool.GetCount(CAmmoPool::kFragGrenades), c.left) << c.grenades;
  }
  EXPECT_FALSE(CMemberSoldier::TakeGrenade(nullptr));
  // A soldier outside every squad has no grenade to take, so throws none.
  CMemberSoldier* loner = Member("loner", "Elite");
  // The distance of 20.0 lies inside the grenade window, so the refusal is not a matter of range.
  EXPECT_FALSE(loner->ThrowGrenadeAt(Vector3{20.0f, 0.0f, 0.0f}));
}

TEST_F(MemberSoldierTest, TheGrenadeRearmDelayIsDrawnFromTheScriptsGenerator) {
  // The fixture clears the generators in SetUp, which makes the first draw a fixed value. Any draw
  // placed before this line would change the number.
  EXPECT_FLOAT_EQ(CMemberSoldier::DrawGrenadeRearmDelay(), 1.9442718f);
  for (int i = 0; i < 50; ++i) {
    const float delay = CMemberSoldier::DrawGrenadeRearmDelay();
    // The lower limit can be drawn, the upper one cannot: a delay is at least 1.0 and stays below
    // 5.0.
    EXPECT_GE(delay, 1.0f);
    EXPECT_LT(delay, 5.0f);
  }
}

TEST_F(MemberSoldierTest, ADecisionCancelsAPendingEnemyCloseAndAnOrderWithoutGoalsLeavesItArmed) {
  struct Case {
    uint8_t goals;
    bool enemy_close_left;
  } cases[] = {{1, false}, {0, true}};
  for (const Case& c : cases) {
    CMemberSoldier* member = Member("decider", "Regular");
    COrderParams order;
    order.goalsEnabled = c.goals;
    member->GetUnit()->order = order;
    // ResetGoals reads the order just assigned: with goals enabled it builds a tree, without them
    // the root stays null.
    member->ResetGoals();
    EXPECT_EQ(member->GoalRoot() != nullptr, c.goals != 0);
    // Armed after the reset and checked at once, so that a missing callback further down can be
    // put down to UpdateGoal.
    member->ArmEnemyClose();
    ASSERT_TRUE(IsPending(member, CMemberSoldier::kOnEnemyCloseCallback));
    member->UpdateGoal();
    EXPECT_EQ(IsPending(member, CMemberSoldier::kOnEnemyCloseCallback), c.enemy_close_left) << int{c.goals};
    // The triggers are set up in both cases, even when the order has no goals and the decision
    // leaves the enemy-close callback alone.
    EXPECT_TRUE(member->TriggersReady());
    TearDown();
    SetUp();
  }
}

TEST_F(MemberSoldierTest, CallbacksOnADownSoldierDoNothingAndOnHACKNeverDoesAnything) {
  CMemberSoldier* member = Member("fallen", "Elite");
  EXPECT_FALSE(member->OnHACK());
  // He is still up here, so nothing but OnHACK itself accounts for the missing idle callback. It
  // also shows that none was pending before the calls below.
  EXPECT_FALSE(IsPending(member, CMemberSoldier::kOnIdleCallback));
  static_cast<CAISoldier*>(member->GetActor())->down = true;
  EXPECT_FALSE(member->OnFlanked());
  EXPECT_FALSE(member->OnGrenadeDetected());
  EXPECT_FALSE(member->OnFallback());
  // Nothing was re-armed.
  EXPECT_FALSE(IsPending(member, CMemberSoldier::kOnIdleCallback));
  EXPECT_FALSE(IsPending(member, CMemberSoldier::kOnDownCallback));
  // Up again, a flanked reaction without a flanker re-arms idle, down and
  // an enemy close.
  static_cast<CAISoldier*>(member->GetActor())->down = false;
  // OnFlanked returns false here just as it did while he was down, so the return value cannot show
  // that he reacted; the re-armed callbacks do.
  EXPECT_FALSE(member->OnFlanked());
  EXPECT_TRUE(IsPending(member, CMemberSoldier::kOnIdleCallback));
  EXPECT_TRUE(IsPending(member, CMemberSoldier::kOnDownCallback));
  EXPECT_TRUE(IsPending(member, CMemberSoldier::kOnEnemyCloseCallback));
}

TEST_F(MemberSoldierTest, APlayerSoldierStaysUnderThePlayerWhateverIsAsked) {
  // Created directly and not through AddUnit, so this member belongs to no spawned unit and the
  // test has to destroy it itself.
  auto* member = static_cast<CMemberPlayer*>(CMemberPlayer::Create());
  EXPECT_EQ(member->GetControlMode(), kControlSuspended);
  EXPECT_FLOAT_EQ(member->GetGuts(), CAITuning::Get().Float(kAITuningGrpEliteGuts));
  // SetControlMode reports success for these values and still leaves the mode suspended, so its
  // return value does not mean that the mode was taken over.
  for (int32_t mode : {0, 1, 2, 7}) {
    EXPECT_TRUE(member->SetControlMode(mode)) << mode;
    EXPECT_EQ(member->GetControlMode(), kControlSuspended) << mode;
  }
  // A decision only puts him back under the player and re-arms the close
  // enemy.
  EXPECT_FALSE(member->UpdateGoal());
  EXPECT_EQ(member->GoalRoot(), nullptr);
  EXPECT_TRUE(IsPending(member, CMemberSoldier::kOnEnemyCloseCallback));
  // UpdateGoal has just armed a callback bound to this script. It must be cancelled before the
  // object is destroyed, or the script manager would keep an entry for a script that no longer
  // exists.
  CScriptManager::Get().CancelEntriesFor(member);
  DestroyClassTableObject(member);
}

TEST_F(MemberSoldierTest, ALoadKeepsTheRestoredTriggersAndTheWriteChangesNothing) {
  CMemberSoldier* member = Member("saver", "Regular");
  member->GetUnit()->order = COrderParams();
  member->UpdateGoal();
  ASSERT_TRUE(member->TriggersReady());
  ASSERT_NE(member->GoalRoot(), nullptr);
  CBitBuffer buffer(4096);
  // Mode 4 writes the member to the buffer and mode 5, after rewinding to position 0, reads him
  // back. Writing must leave the live triggers and goal tree as they were.
  member->Serialize(buffer, 4);
  EXPECT_TRUE(member->TriggersReady());
  EXPECT_NE(member->GoalRoot(), nullptr);
  // Read back with every trigger in place: the member goes on with them.
  ASSERT_TRUE(buffer.SetPosition(0));
  member->Serialize(buffer, 5);
  EXPECT_TRUE(member->TriggersReady());
  // A trigger that did not come back: the next decision sets all six up
  // afresh, and builds the tree again.
  member->DownTrigger() = CTrigger();
  member->DeathImminentTrigger() = CTrigger();
  // The same saved bytes are read a second time; what differs from the first read is that two of
  // the member's triggers are now empty.
  ASSERT_TRUE(buffer.SetPosition(0));
  member->Serialize(buffer, 5);
  // The load itself repairs nothing: it leaves the triggers marked as not ready, and the
  // UpdateGoal that follows rebuilds them.
  EXPECT_FALSE(member->TriggersReady());
  member->UpdateGoal();
  EXPECT_TRUE(member->TriggersReady());
  EXPECT_NE(member->DeathImminentTrigger().Get(), nullptr);
  EXPECT_NE(member->GoalRoot(), nullptr);
}

TEST_F(MemberSoldierTest, AScriptMoveWaitsForTheOneUnderWayEvenAfterALoad) {
  CMemberSoldier* member = Member("mover", "Regular");
  member->GetUnit()->order = COrderParams();
  CAIActionManager& actions = CAIActionManager::Get();
  // The next action id serves as a counter: it rises when a move enters the action table, so an
  // unchanged id later shows that a move was refused.
  const uint32_t before = actions.NextId();
  member->MoveTo(0, Vector3{6.0f, 0.0f, 0.0f}, 0);
  const uint32_t after_first = actions.NextId();
  ASSERT_GT(after_first, before);  // the move went to the action table
  EXPECT_FALSE(member->GetActor()->GetCurrentActionHandle().IsNone());
  // He decides again once the move is over.
  EXPECT_TRUE(IsPending(member, CMemberSoldier::kUpdateGoalCallback));
  // A second move while the first runs is ignored.
  member->MoveTo(0, Vector3{-6.0f, 0.0f, 0.0f}, 0);
  EXPECT_EQ(actions.NextId(), after_first);
  // The move saved with him blocks a move of the loaded member too.
  CBitBuffer buffer(4096);
  member->Serialize(buffer, 4);
  // This soldier has never been given a move of his own, so if his MoveTo is refused, the cause is
  // the state read from the buffer.
  CMemberSoldier* loaded = Member("loaded", "Regular", Vector3{2.0f, 0.0f, 0.0f});
  ASSERT_TRUE(buffer.SetPosition(0));
  loaded->Serialize(buffer, 5);
  loaded->MoveTo(0, Vector3{-6.0f, 0.0f, 0.0f}, 0);
  EXPECT_EQ(actions.NextId(), after_first);
  // A soldier out of action does not move at all.
  CMemberSoldier* down = Member("fallen", "Regular", Vector3{4.0f, 0.0f, 0.0f});
  // He has no earlier move that could block a new one, which leaves being down as the reason for
  // the refusal.
  static_cast<CAISoldier*>(down->GetActor())->down = true;
  down->MoveTo(0, Vector3{-6.0f, 0.0f, 0.0f}, 0);
  EXPECT_EQ(actions.NextId(), after_first);
}

TEST_F(MemberSoldierTest, AKnownThreatStopsAFreeMemberWhoLooksAgainFourSecondsLater) {
  struct Case {
    const char* what;
    bool name_threat;
    bool known;
    bool busy;
    bool stops;
  } cases[] = {
      {"a known threat", true, true, false, true},
      {"no threat named", false, true, false, false},
      {"a threat he does not know", true, false, false, false},
      {"a known threat while sent to cover", true, true, true, false},
  };
  for (const Case& c : cases) {
    CMemberSoldier* member = Member("watcher", "Regular");
    CMemberSoldier* enemy = Member("intruder", "Regular", Vector3{12.0f, 0.0f, 0.0f});
    CAIActor* actor = member->GetActor();
    // Knowing a threat means having an entry for it in the actor's threat list, with the member as
    // owner and the enemy as target. The lookup by actor confirms that the entry is found before
    // the test relies on it.
    if (c.known) {
      CAIThreatEntry entry;
      entry.owner_id = member->GetUnit()->entity_id;
      entry.target_id = enemy->GetUnit()->entity_id;
      entry.value = 1.0f;
      actor->threat_list.Add(entry);
      ASSERT_NE(actor->threat_list.FindEntryForActor(enemy->GetActor()), nullptr) << c.what;
    }
    // The flag is or-ed in so that the actor's other flags keep their values.
    if (c.busy) static_cast<CAISoldier*>(actor)->flag_a |= kSoldierBusy;
    member->GetUnit()->order = COrderParams();
    actor->MoveTo(0, Vector3{6.0f, 0.0f, 0.0f}, 0);
    // The handle is kept now because the test must look up this very walk after NoticeThreat, when
    // the actor's current action may be a different one.
    const CAIActionHandle move = actor->GetCurrentActionHandle();
    ASSERT_FALSE(move.IsNone()) << c.what;
    // Gives NoticeThreat a pending reaction to cancel; in the cases that do not stop him it must
    // still be there afterwards.
    member->ArmEnemyClose();
    member->NoticeThreat(c.name_threat ? enemy->GetActor() : nullptr);
    // Stopped: the close-enemy reaction and the walk are gone, and the only
    // decision waits on a timer of 4.0 s.
    EXPECT_EQ(IsPending(member, CMemberSoldier::kOnEnemyCloseCallback), !c.stops) << c.what;
    const CAIAction* walk = CAIActionManager::Get().Find(move);
    // A stopped walk may have left the action table or may still be listed as finished, and either
    // counts as stopped.
    EXPECT_EQ(walk == nullptr || walk->IsFinished(), c.stops) << c.what;
    EXPECT_EQ(IsPending(member, CMemberSoldier::kOnIdleCallback), c.stops) << c.what;
    if (c.stops) {
      CScriptManager& scripts = CScriptManager::Get();
      const CPendingCallback* idle = nullptr;
      // Walks the member's pending records, starting from null, and skips cancelled ones, since
      // these can still be in the list.
      for (const CPendingCallback* p = scripts.NextPendingCallbackOf(nullptr, member); p != nullptr;
           p = scripts.NextPendingCallbackOf(p, member))
        if (p->cancelled == 0 && p->bound.GetHash() == CMemberSoldier::kOnIdleCallback) idle = p;
      ASSERT_NE(idle, nullptr);
      ASSERT_NE(idle->trigger, nullptr);
      // The type is checked before the cast below, which performs no check of its own.
      ASSERT_EQ(idle->trigger->GetType(), CTimerTrigger::kTypeHash);
      EXPECT_FLOAT_EQ(static_cast<const CTimerTrigger*>(idle->trigger)->Duration(), 4.0f);
      // The four seconds are held by the timer trigger; the record's own delay must be zero, or
      // the wait would no longer be given by the timer alone.
      EXPECT_FLOAT_EQ(idle->delay, 0.0f);
    }
    TearDown();
    SetUp();
  }
}

// A behaviour that only records the unit it is handed.
class HandedUnitBehavior : public CBehavior {
 public:
  void SetUnitCore(CCore* core) override { unit = core; }
  CCore* unit = nullptr;
};

TEST_F(MemberSoldierTest, AnAttachedBehaviourDrivesTheUnitWithoutBecomingHis) {
  CMemberSoldier* member = Member("driven", "Regular");
  member->GetUnit()->order = COrderParams();
  // Puts a decision of his own in the queue, so that its absence at the end shows that attaching
  // the behaviour cancelled it.
  member->ArmIdle(0.0f);
  ASSERT_TRUE(IsPending(member, CMemberSoldier::kOnIdleCallback));
  HandedUnitBehavior behavior;
  member->AttachBehavior(&behavior);
  EXPECT_EQ(behavior.unit, member->GetUnit());
  // The behaviour receives the unit, yet the member does not record it as his own. It is a local
  // of this test and is destroyed when the test body ends, before TearDown runs.
  EXPECT_EQ(member->GetBehavior(), nullptr);
  EXPECT_EQ(member->GetControlMode(), kControlDriven);
  EXPECT_FALSE(IsPending(member, CMemberSoldier::kOnIdleCallback));
}

}  // namespace
