// The combat leaves of the goal tree: the advance along the order's path,
// the engage goals, the area and emplaced-weapon goals and the flight from a
// turret's aim.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ai/actions/ai_action_manager.h"
#include "ai/actions/soldier_actions.h"
#include "ai/actions/soldier_use_cover_action.h"
#include "ai/ai_soldier.h"
#include "ai/ai_vehicle.h"
#include "ai/nav/nav_cell.h"
#include "core/serial/bit_buffer.h"
#include "physics/vehicle.h"
#include "render/scene_node.h"
#include "script/npc/member_goals_advance.h"
#include "script/npc/member_goals_area.h"
#include "script/npc/member_goals_engage.h"
#include "script/npc/member_goals_flee.h"
#include "script/npc/member_goals_path.h"
#include "script/npc/member_soldier.h"
#include "script/npc/member_soldier_test_support.h"
#include "script/script_callback.h"
#include "script/script_manager.h"
#include "world/core.h"

namespace {

// Fixture for one soldier and, where a test asks for it, one enemy. Some tests call TearDown and
// SetUp by hand between the rows of a table, so that no row meets the units, targets or queued
// actions of the row before. A member pointer must not be carried over that pair; enemy_ is not
// cleared by it either and has to be set anew through Facing.
class CombatGoalsTest : public MemberSoldierFixture {
 protected:
  // A soldier at the origin on side 0 with an enemy of side 1 at `enemy_at`
  // as his primary target.
  CMemberSoldier* Facing(const Vector3& enemy_at) {
    CMemberSoldier* member = Member("rifleman", Vector3{0.0f, 0.0f, 0.0f});
    CMemberSoldier* enemy = Member("enemy", enemy_at);
    CAIActor* own = member->GetActor();
    CAIActor* other = enemy->GetActor();
    own->side = 0;
    other->side = 1;
    // Each mask has one bit per side: 1 << 1 makes side 1 hostile to the soldier, 1 << 0 makes
    // side 0 hostile to the enemy. Sides and masks are in place before the threat entry is
    // inserted below.
    own->threat_list.hostile_mask = 1u << 1;
    other->threat_list.hostile_mask = 1u << 0;
    other->actor_flags |= kActorActive;
    CAIThreatEntry entry;
    entry.Init(member->GetUnit(), enemy->GetUnit());
    own->threat_list.InsertAndShare(entry);
    enemy_ = other;
    return member;
  }
  // Stays null in a test that builds its soldier with Member alone.
  CAIActor* enemy_ = nullptr;
};

TEST_F(CombatGoalsTest, APathPointMustBeMoreThan1Point5NearerTheTargetAndOnTheSoldiersSide) {
  // The soldier at the origin, his target 20 away along +x.
  const Vector3 soldier{0.0f, 0.0f, 0.0f};
  const Vector3 target{20.0f, 0.0f, 0.0f};
  // The gain is the soldier's distance to the target, 20, less the point's. At x 1.5 the point is
  // 18.5 away and gains exactly 1.5, which is refused; at x 2 it gains 2. The point at x 22 is
  // only 2 from the target but lies behind it, so the side test alone refuses it. The point at
  // (20, 5) sits on the border between the two sides and still counts as the soldier's.
  struct Case {
    const char* what;
    Vector3 point;
    bool same_side;
    bool taken;
  } cases[] = {
      {"nearer by 1.5 exactly", {1.5f, 0.0f, 0.0f}, true, false},
      {"nearer by 2", {2.0f, 0.0f, 0.0f}, true, true},
      {"beyond the target", {22.0f, 0.0f, 0.0f}, true, false},
      {"beyond the target, no side test", {22.0f, 0.0f, 0.0f}, false, true},
      {"square to the target's line", {20.0f, 0.0f, 5.0f}, true, true},
      {"farther than the soldier", {-3.0f, 0.0f, 0.0f}, false, false},
  };
  // The 20.0f is the soldier's own distance to the target, worked out by hand from the two
  // positions above.
  for (const Case& c : cases)
    EXPECT_EQ(IsAdvancePoint(c.point, target, 20.0f, c.same_side, soldier, target), c.taken) << c.what;
}

// Without an edge the point's level alone decides: 1 walks, 3 fires. With an edge, its flags come
// before its height: under 0x40 the height counts, 0.5 walking and 12.0 not, while 0x20 walks even
// at 12.0 and 0x01 does not even at 0.5.
TEST_F(CombatGoalsTest, TheCoverEdgeNearestThePointDecidesBetweenWalkingAndFiring) {
  struct Case {
    const char* what;
    int32_t level;
    bool has_edge;
    uint16_t flags;
    float height;
    bool walks;
  } cases[] = {
      {"open point", 1, false, 0, 0.0f, true},
      {"covered, no edge", 3, false, 0, 0.0f, false},
      {"low cover 0.5", 3, true, 0x40, 0.5f, true},
      {"high cover 12.0", 3, true, 0x40, 12.0f, false},
      {"a window", 4, true, 0x20, 12.0f, true},
      {"a plain wall", 4, true, 0x01, 0.5f, false},
  };
  for (const Case& c : cases) {
    // Built for each row, but handed over only where has_edge is set; otherwise the function gets
    // null, which stands for a point with no cover edge.
    const CNavCell edge(0, nullptr, c.flags, c.height);
    EXPECT_EQ(AdvancePointWalks(c.level, c.has_edge ? &edge : nullptr), c.walks) << c.what;
  }
}

TEST_F(CombatGoalsTest, TheSequentialAdvanceLooksOnlyPastThePointHeStandsOn) {
  AddPath("line", {{0.0f, 0.0f, 0.0f}, {5.0f, 0.0f, 0.0f}, {10.0f, 0.0f, 0.0f}, {15.0f, 0.0f, 0.0f}});
  const CWaypointPath& path = *CScriptManager::Get().FindPath(CrcStringConst("line"));
  const auto any = [](const Vector3&) { return true; };
  const auto beyond_7 = [](const Vector3& p) { return p.x > 7.0f; };
  // A start of -1 means he stands on no point yet, so the search begins at index 0. The same value
  // as a result means that no point was found.
  EXPECT_EQ(FirstUsablePointAfter(path, -1, any), 0);
  EXPECT_EQ(FirstUsablePointAfter(path, 0, any), 1);
  // The filter skips point 1 at x 5 and takes point 2 at x 10: a refused point does not end the
  // search.
  EXPECT_EQ(FirstUsablePointAfter(path, 0, beyond_7), 2);
  // On the last point there is nowhere further to go.
  EXPECT_EQ(FirstUsablePointAfter(path, 3, any), -1);
}

TEST_F(CombatGoalsTest, WithoutAFullyCoveredTargetNoPathAdvanceApplies) {
  AddPath("line", {{5.0f, 0.0f, 0.0f}, {10.0f, 0.0f, 0.0f}});
  COrderParams order;
  order.path = CrcStringConst("line");
  struct Case {
    const char* what;
    bool with_target;
  } cases[] = {{"no target", false}, {"a target in the open", true}};
  for (const Case& c : cases) {
    // Both path points, at x 5 and x 10, are well over 1.5 nearer to the enemy at x 20 than the
    // soldier is. The zero scores therefore come from the target standing uncovered and not from
    // the path.
    CMemberSoldier* member = c.with_target ? Facing(Vector3{20.0f, 0.0f, 0.0f}) : Member("alone", Vector3{});
    // The order is given to the unit as well as to each Init, so goal and unit agree on the path.
    member->GetUnit()->order = order;
    CMemberGoalAdvanceOnPath on_path;
    CMemberGoalRandomAdvanceOnPath random;
    CMemberGoalSequentialAdvance sequential;
    on_path.Init(member, order);
    random.Init(member, order);
    sequential.Init(member, order);
    EXPECT_EQ(on_path.Evaluate(nullptr), 0.0f) << c.what;
    EXPECT_EQ(random.Evaluate(nullptr), 0.0f) << c.what;
    EXPECT_EQ(sequential.Evaluate(nullptr), 0.0f) << c.what;
    TearDown();
    SetUp();
  }
}

TEST_F(CombatGoalsTest, TheRequestsCarryTheirOptionWords) {
  CMemberSoldier* member = Facing(Vector3{20.0f, 0.0f, 0.0f});
  CAIActor* soldier = member->Soldier();
  // The words are built from single bits: 0x04 is in each of them, finishing on an empty weapon
  // adds 0x40 and holding fire adds 0x80, so 0x84 is 0x80 with 0x04.
  struct Case {
    const char* what;
    bool finish_when_empty;
    bool hold_fire;
    uint32_t options;
  } cases[] = {
      {"engage, weapon flag clear", false, false, 0x04},
      {"engage, weapon flag set", true, false, 0x44},
      {"hold fire", false, true, 0x84},
  };
  for (const Case& c : cases) {
    const CAISoldierUseCoverActionRequest request = MakeEngageUseCoverRequest(soldier, c.finish_when_empty, c.hold_fire);
    EXPECT_EQ(request.options, c.options) << c.what;
    EXPECT_EQ(request.shots, -1) << c.what;
    EXPECT_EQ(request.cover_kind, 0u) << c.what;
  }
  const Vector3 eye{20.0f, 1.6f, 0.0f};
  // The stand point is passed before the aim point. The checks on y 1.6 and z 2.0 would catch the
  // two being swapped, since the stand point has y 0 and the eye has z 0.
  const CAISoldierFireActionRequest snipe = MakeSnipeFireRequest(soldier, Vector3{1.0f, 0.0f, 2.0f}, eye);
  EXPECT_EQ(snipe.options, 0x07CC0031u);
  EXPECT_EQ(snipe.target.kind, 0);
  EXPECT_FLOAT_EQ(snipe.aim_point.y, 1.6f);
  EXPECT_FLOAT_EQ(snipe.stand_point.z, 2.0f);
  // No dot product of two unit vectors goes below -1, so -1.5 lies under every value such a
  // product can take.
  EXPECT_FLOAT_EQ(snipe.sector_dot, -1.5f);
  EXPECT_EQ(snipe.shots_left, -1);
  EXPECT_EQ(kPathFireOptions, 0x01080030u);
  // No current weapon: the sniper waits 2.5 s.
  EXPECT_FLOAT_EQ(SnipeWait(soldier), 2.5f);
  EXPECT_FLOAT_EQ(SnipeWait(nullptr), 2.5f);
  // A soldier without a weapon gets false here, which leads to the 0x04 word of the first row
  // above and not to 0x44.
  EXPECT_FALSE(EngageFinishWhenEmpty(soldier));
}

TEST_F(CombatGoalsTest, HoldFireTakesTheUseCoverActionWithItsOptionAndKeepsIt) {
  CMemberSoldier* member = Facing(Vector3{20.0f, 0.0f, 0.0f});
  member->UpdateGoal();  // sets the member's triggers up
  CMemberGoalHoldFire hold;
  hold.Init(member, COrderParams());
  hold.Execute();
  // The goal keeps only a handle, so the action is looked up in the manager. The cast is
  // unchecked: it relies on this goal queueing a use-cover action and nothing else.
  const auto* action = static_cast<const CAISoldierUseCoverAction*>(CAIActionManager::Get().Find(hold.Action()));
  ASSERT_NE(action, nullptr);
  EXPECT_EQ(action->GetRequest().options, 0x84u);
  const CAIActionHandle first = hold.Action();
  // While it lives no second one is queued; the decisions are armed anyway.
  hold.Execute();
  // Slot and id are compared together, because an equal slot with another id would mean a
  // different action.
  EXPECT_EQ(hold.Action().slot, first.slot);
  EXPECT_EQ(hold.Action().id, first.id);
  EXPECT_GT(PendingOf(member), 0);
}

TEST_F(CombatGoalsTest, BelowFullStrengthTheSniperStartsNoFire) {
  CMemberSoldier* member = Facing(Vector3{20.0f, 0.0f, 0.0f});
  CMemberGoalSnipe snipe;
  snipe.Init(member, COrderParams());
  // 0.99 is just short of full strength, which shows that the rule wants the whole 1.0 and not
  // merely a high value.
  member->GetActor()->GetLeaderRecord().strength = 0.99f;
  EXPECT_EQ(snipe.Evaluate(nullptr), 0.0f);
  // Alerted at full strength: no fire either.
  member->GetActor()->GetLeaderRecord().strength = 1.0f;
  member->GetActor()->record.flags |= kRecordAlerted;
  EXPECT_EQ(snipe.Evaluate(nullptr), 0.0f);
  member->GetActor()->record.flags &= ~kRecordAlerted;
  // Whether the shot is clear depends on the units and the world of the fixture, so the expected
  // score follows the same query instead of a fixed number.
  const bool can_hit = CanHitTargetFromEye(member, enemy_);
  EXPECT_EQ(snipe.Evaluate(nullptr), can_hit ? 1.0f : 0.0f);
  // A fire he was given is kept below full strength while he can hit.
  member->UpdateGoal();
  snipe.Execute();
  ASSERT_NE(CAIActionManager::Get().Find(snipe.Action()), nullptr);
  // With a live action behind its handle the goal no longer asks for full strength, only for the
  // shot. Otherwise a first wound would break off a fire already begun.
  member->GetActor()->GetLeaderRecord().strength = 0.5f;
  EXPECT_EQ(snipe.Evaluate(nullptr), can_hit ? 1.0f : 0.0f);
}

TEST_F(CombatGoalsTest, OnlyASprinterOrASoldierWhoKnowsNoEnemyIsBroughtBackIntoTheArea) {
  // The second row is the one outside the area that does not apply; the third differs from it only
  // in the move type and the fourth only in the missing target, so each reason is seen by itself.
  // The first row has both reasons at once, and being inside still wins.
  struct Case {
    const char* what;
    bool inside;
    bool with_target;
    uint32_t move;
    bool applies;
  } cases[] = {
      {"inside, sprinting", true, false, order_move::kSprint, false},
      {"outside, slow advance, a target", false, true, order_move::kSlowAdvance, false},
      {"outside, sprinting, a target", false, true, order_move::kSprint, true},
      {"outside, slow advance, no enemy", false, false, order_move::kSlowAdvance, true},
  };
  for (const Case& c : cases) {
    CMemberSoldier* member = c.with_target ? Facing(Vector3{20.0f, 0.0f, 0.0f}) : Member("alone", Vector3{});
    COrderParams order;
    order.moveType = c.move;
    member->GetUnit()->order = order;
    CMemberGoalReturnToArea goal;
    goal.Init(member, order);
    // Evaluate reads the conditions through a pointer to this byte, and the area bit is the only
    // one a row may set.
    uint8_t conditions = c.inside ? CMemberSoldier::kConditionInArea : 0;
    EXPECT_EQ(goal.Evaluate(&conditions), c.applies ? 1.0f : 0.0f) << c.what;
    TearDown();
    SetUp();
  }
}

TEST_F(CombatGoalsTest, AReturnThatFindsNoCoverStillDecidesAgainLater) {
  // A sprinter whose two covers fail waits 5.0 s; any other soldier, whose
  // probe of the area's box finds nothing to search toward, 2.5 s.
  struct Case {
    uint32_t move;
    float wait;
  } cases[] = {{order_move::kSprint, 5.0f}, {order_move::kSlowAdvance, 2.5f}};
  for (const Case& c : cases) {
    const uint32_t move = c.move;
    CMemberSoldier* member = Member("straggler", Vector3{40.0f, 0.0f, 0.0f});
    COrderParams order;
    order.moveType = move;
    order.hasArea = 1;
    // Ones on the diagonal make the area's transform an identity, so its box is centred on the
    // origin and reaches from x -4 to 4. The soldier at x 40 stands 36 outside it.
    order.areaTransform = Matrix44{};
    order.areaTransform.At(0, 0) = order.areaTransform.At(1, 1) = order.areaTransform.At(2, 2) = 1.0f;
    order.areaTransform.At(3, 3) = 1.0f;
    order.areaHalfExtents = Vector3{4.0f, 2.0f, 4.0f};
    member->GetUnit()->order = order;
    member->UpdateGoal();
    // UpdateGoal queues decisions of its own. They are cancelled here so that the count checked
    // below comes from Execute alone.
    CScriptManager::Get().CancelEntriesFor(member);
    CMemberGoalReturnToArea goal;
    goal.Init(member, order);
    goal.Execute();
    // Nothing to take cover at in an empty level.
    EXPECT_FLOAT_EQ(goal.LastWait(), c.wait) << move;
    EXPECT_GE(PendingOf(member), 2) << move;
    TearDown();
    SetUp();
  }
}

TEST_F(CombatGoalsTest, TheFleeBranchHasItsChildOnlyUnderFromVehicleAim) {
  struct Case {
    uint32_t flee;
    std::vector<std::string> children;
  } cases[] = {
      {kFleeFromVehicleAim, {"CMemberGoalFleeVehicleAim"}},
      {0, {}},
      {CrcStringConst("FromTanks"), {}},
  };
  for (const Case& c : cases) {
    COrderParams order;
    order.flee = c.flee;
    CMemberGoalFlee flee;
    // A null member is enough, because the children are chosen from the order's flee word alone.
    flee.Init(nullptr, order);
    EXPECT_EQ(ChildNames(flee), c.children) << c.flee;
    // The branch that has a child is not evaluated, since it was built without a member to ask. An
    // unknown word such as "FromTanks" gives the same empty branch as 0.
    if (c.children.empty()) {
      EXPECT_EQ(flee.Evaluate(nullptr), 0.0f);
    }
  }
}

TEST_F(CombatGoalsTest, AHostileTurretAimedWithin21DegreesSendsTheSoldierOff) {
  CMemberSoldier* member = Member("rifleman", Vector3{0.0f, 0.0f, 0.0f});
  // A tank of side 1 whose turret stands 10 m along -x of him.
  CVehicle vehicle;
  CAIVehicle driver;
  driver.SetUnit(&vehicle);
  driver.side = 1;
  CCore tank(CrcStringConst("tank"), &driver);
  driver.core = &tank;
  tank.spawn_state = CCore::kSpawned;
  CSpawnManager::Get().AddCore(&tank);
  VornObject turret;
  // Row 3 of the matrix holds the position and row 0, turned below, the direction of aim.
  turret.Local().At(3, 0) = -10.0f;
  vehicle.turret_node = &turret;
  CAIActor* actor = member->GetActor();
  actor->threat_list.hostile_mask = 1u << 1;
  CAIThreatEntry entry;
  entry.owner_id = member->GetUnit()->entity_id;
  entry.target_id = tank.entity_id;
  entry.value = 1.0f;
  actor->threat_list.Add(entry);
  CMemberGoalFleeVehicleAim flee;
  flee.Init(member, COrderParams());
  struct Case {
    float degrees_off;
    bool unsafe;
  } cases[] = {{20.0f, true}, {25.0f, false}, {0.0f, true}, {180.0f, false}};
  for (const Case& c : cases) {
    const float radians = c.degrees_off * 3.14159265f / 180.0f;
    // At 0 degrees the aim is (1, 0, 0), straight from x -10 at the soldier on the origin. At 20
    // degrees it is about (0.94, 0, 0.34), still inside the 21 degree limit; 25 is outside it and
    // 180 points away from him.
    turret.Local().At(0, 0) = std::cos(radians);
    turret.Local().At(0, 2) = std::sin(radians);
    EXPECT_EQ(!member->IsSafeFromVehicleAim(actor->GetNavPosition()), c.unsafe) << c.degrees_off;
    // Safe: the goal never applies; unsafe it applies when it found a place.
    if (!c.unsafe) {
      EXPECT_EQ(flee.Evaluate(nullptr), 0.0f) << c.degrees_off;
    }
  }
  // The turret and the tank are locals, so neither the vehicle nor the spawn manager may keep
  // their addresses once the test returns. The checks above are all EXPECTs, so a failed one still
  // reaches this cleanup.
  vehicle.turret_node = nullptr;
  CSpawnManager::Get().RemoveCore(&tank);
}

TEST_F(CombatGoalsTest, TheKeptActionsComeBackToTheRebuiltTreeAfterALoad) {
  CMemberSoldier* member = Facing(Vector3{20.0f, 0.0f, 0.0f});
  COrderParams order;
  // This engage word builds a tree in which exactly one goal keeps an action, as the count of 1
  // below confirms.
  order.engage = kEngageNoFire;
  member->GetUnit()->order = order;
  member->UpdateGoal();
  ASSERT_NE(member->GoalRoot(), nullptr);
  CAIActionHandle kept[4];
  ASSERT_EQ(member->CollectKeptActions(kept, 4), 1);
  // The hold-fire goal's action, as a decision left it.
  const CAIActionHandle held{7, 1234};
  CAIActionHandle* slot = nullptr;
  // The tree is searched two levels deep, branches and then their leaves. As one goal at most has
  // something to keep, the order of the walk does not matter.
  for (CMemberGoal* branch : member->GoalRoot()->Children())
    for (CMemberGoal* leaf : branch->Children())
      if (leaf->KeptAction() != nullptr) slot = leaf->KeptAction();
  ASSERT_NE(slot, nullptr);
  *slot = held;
  CBitBuffer buffer(4096);
  // Mode 4 writes and mode 5 reads, so the buffer has to be wound back in between.
  member->Serialize(buffer, 4);
  ASSERT_TRUE(buffer.SetPosition(0));
  member->Serialize(buffer, 5);
  // Written again before the tree is rebuilt: what the load read.
  CBitBuffer again(4096);
  member->Serialize(again, 4);
  // Equal positions show that the second save takes as many bits as the load consumed; the handle
  // itself is compared after the rebuild.
  EXPECT_EQ(again.GetPosition(), buffer.GetPosition());
  // The rebuild gives the loaded handle to the new goal and uses it up, which is why the next
  // ResetGoals leaves the goal with an empty one.
  member->ResetGoals();
  ASSERT_EQ(member->CollectKeptActions(kept, 4), 1);
  EXPECT_EQ(kept[0].slot, held.slot);
  EXPECT_EQ(kept[0].id, held.id);
  // A new order builds a tree whose goals keep nothing yet.
  member->ResetGoals();
  ASSERT_EQ(member->CollectKeptActions(kept, 4), 1);
  EXPECT_TRUE(kept[0].IsNone());
}

}  // namespace
