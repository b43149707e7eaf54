// The self-preservation branch of the goal tree: the children the order
// chooses, a falling enemy grenade near the soldier, the evasion along the
// order's path and the delay after an evasion.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/ai_soldier.h"
#include "core/time/game_random.h"
#include "script/npc/member_goals_self_preservation.h"
#include "script/npc/member_soldier.h"
#include "script/npc/member_soldier_test_support.h"
#include "script/expression.h"
#include "script/npc/order_params.h"
#include "script/script_manager.h"
#include "script/waypoint_path.h"
#include "world/projectile.h"
#include "world/world_services.h"

namespace {

// The fixture puts grenades straight into the live list of CProjectileManager, which outlasts a
// single case, so whatever a case adds there has to be taken out again. Tests that loop over cases
// call TearDown and SetUp themselves after each case to start from an empty list and fresh
// soldiers.
class SelfPreservationGoalsTest : public MemberSoldierFixture {
 protected:
  // The grenades go before the base teardown, since their holder is a unit of a fixture soldier.
  // Each is released first and the list cleared after, so no pointer to a released grenade stays
  // for the next test.
  void TearDown() override {
    for (CProjectile* projectile : CProjectileManager::Get().live) projectile->Release();
    CProjectileManager::Get().live.clear();
    MemberSoldierFixture::TearDown();
  }
  // A soldier at the origin on side 0 and an enemy on side 1 whose grenade
  // flies at the given place with the given vertical speed.
  CMemberSoldier* UnderAGrenade(const Vector3& grenade_at, float vertical_speed) {
    CMemberSoldier* member = Member("rifleman", Vector3{0.0f, 0.0f, 0.0f});
    CMemberSoldier* enemy = Member("thrower", Vector3{30.0f, 0.0f, 0.0f});
    CAIActor* own = member->GetActor();
    CAIActor* other = enemy->GetActor();
    own->side = 0;
    other->side = 1;
    // The mask holds one bit per side: 1u << 1 marks side 1 as hostile to the soldier, and 1u << 0
    // marks side 0 as hostile to the thrower. Without these bits the two would not count as
    // enemies.
    own->threat_list.hostile_mask = 1u << 1;
    other->threat_list.hostile_mask = 1u << 0;
    // The live list takes over this raw pointer; TearDown releases it.
    auto* grenade = new CProjectile;
    grenade->holder = other->GetUnit();
    grenade->position = grenade_at;
    grenade->velocity = Vector3{-3.0f, vertical_speed, 0.0f};
    // The target lies on the ground straight below the grenade, so its position and its target are
    // equally far from the soldier along the ground.
    grenade->target = Vector3{grenade_at.x, 0.0f, grenade_at.z};
    grenade->kind = 1;
    CProjectileManager::Get().live.push_back(grenade);
    return member;
  }
};

TEST_F(SelfPreservationGoalsTest, TheOrderChoosesTheChildrenOnce) {
  AddPath("retreat", {Vector3{0.0f, 0.0f, 0.0f}, Vector3{12.0f, 0.0f, 0.0f}});
  struct Case {
    uint32_t mode;
    const char* path;
    std::vector<std::string> children;
  } cases[] = {
      {kOrderModeNormal, nullptr, {"CMemberGoalCoverFromFlanker", "CMemberGoalEvadeGrenade"}},
      {kOrderModeNormal, "retreat", {"CMemberGoalFallBackFromFlanker", "CMemberGoalEvadeGrenadeOnPath"}},
      // A path name that names no path is no path.
      {kOrderModeNormal, "nowhere", {"CMemberGoalCoverFromFlanker", "CMemberGoalEvadeGrenade"}},
      {CrcStringConst("None"), nullptr, {}},
      {CrcStringConst("None"), "retreat", {}},
  };
  for (const Case& c : cases) {
    COrderParams order;
    order.selfPreservation = c.mode;
    // An order without a path holds 0. The name "nowhere" gives an id that no AddPath call
    // registered, and Init then builds the same children as for 0.
    order.path = c.path != nullptr ? CrcString(0, c.path) : 0;
    CMemberGoalSelfPreservation goal;
    // No soldier is needed here: Init picks the children from the order alone, and nothing is
    // evaluated.
    goal.Init(nullptr, order);
    EXPECT_EQ(ChildNames(goal), c.children) << (c.path != nullptr ? c.path : "no path");
  }
}

TEST_F(SelfPreservationGoalsTest, AFallingEnemyGrenadeCloserThan20MakesTheSoldierEvade) {
  struct Case {
    const char* what;
    Vector3 at;
    float vertical_speed;
    bool applies;
  } cases[] = {
      {"falling, 19.9 away", {19.9f, 0.0f, 0.0f}, -1.0f, true},
      {"falling, 20.0 away", {20.0f, 0.0f, 0.0f}, -1.0f, false},
      {"rising, 5 away", {5.0f, 0.0f, 0.0f}, 1.0f, false},
      {"at the top of its arc, 5 away", {5.0f, 0.0f, 0.0f}, 0.0f, false},
  };
  // Both limits are strict: 19.9 applies and 20.0 does not, and a vertical speed of 0.0 does not
  // yet count as falling.
  for (const Case& c : cases) {
    CMemberSoldier* member = UnderAGrenade(c.at, c.vertical_speed);
    CMemberGoalEvadeGrenade goal;
    goal.Init(member, COrderParams());
    // The grenade condition is marked whether or not the goal applies.
    uint8_t conditions = 0;
    EXPECT_EQ(goal.Evaluate(&conditions), c.applies ? 1.0f : 0.0f) << c.what;
    EXPECT_EQ(conditions, CMemberSoldier::kConditionGrenade) << c.what;
    // Without this reset the grenade at 19.9 would still be live in the 20.0 case and could make
    // that one apply too.
    TearDown();
    SetUp();
  }
}

// The expected values fit a delay of 2 + 4 * draw: 0.0 gives 2, 0.5 gives 4, and 1013904223 /
// 2^32, about 0.236068, gives 2.9442718. The generators are cleared right before Execute, so that
// no earlier draw shifts the one it takes.
TEST_F(SelfPreservationGoalsTest, TheEvasionDelayIsDrawnFromTheScriptsGenerator) {
  EXPECT_FLOAT_EQ(CMemberGoalEvadeGrenade::DelayOfDraw(0.0f), 2.0f);
  EXPECT_FLOAT_EQ(CMemberGoalEvadeGrenade::DelayOfDraw(0.5f), 4.0f);
  CMemberSoldier* member = UnderAGrenade(Vector3{6.0f, 2.0f, 0.0f}, -2.0f);
  CMemberGoalEvadeGrenade goal;
  goal.Init(member, COrderParams());
  uint8_t conditions = 0;
  ASSERT_EQ(goal.Evaluate(&conditions), 1.0f);
  // From state 0 the first draw is 1013904223 / 2^32.
  CGameRandom::Get().ClearGenerators();
  goal.Execute();
  EXPECT_FLOAT_EQ(goal.LastDelay(), 2.9442718f);
}

TEST_F(SelfPreservationGoalsTest, OnThePathTheGrenadeSendsTheSoldierToTheNearestPointBeyond10) {
  struct Case {
    const char* what;
    std::vector<Vector3> points;
    bool applies;
    float chosen_x;
  } cases[] = {
      {"only points within 10", {{3.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 10.0f}, {-6.0f, 0.0f, -8.0f}}, false, 0.0f},
      {"points at 30 and 12", {{30.0f, 0.0f, 0.0f}, {5.0f, 0.0f, 0.0f}, {-12.0f, 0.0f, 0.0f}}, true, -12.0f},
  };
  for (const Case& c : cases) {
    AddPath("fallback", c.points);
    COrderParams order;
    order.path = CrcStringConst("fallback");
    CMemberSoldier* member = UnderAGrenade(Vector3{4.0f, 1.0f, 0.0f}, -2.0f);
    // The unit carries the same order that Init receives, so the branch and the soldier agree on
    // the path.
    member->GetUnit()->order = order;
    CMemberGoalSelfPreservation branch;
    branch.Init(member, order);
    uint8_t conditions = 0;
    EXPECT_EQ(branch.Evaluate(&conditions), c.applies ? 1.0f : 0.0f) << c.what;
    // The grenade is reported even when no point is far enough and the branch answers 0.
    EXPECT_NE(conditions & CMemberSoldier::kConditionGrenade, 0) << c.what;
    if (c.applies) {
      ASSERT_NE(branch.Selected(), nullptr);
      EXPECT_STREQ(branch.Selected()->Name(), "CMemberGoalEvadeGrenadeOnPath");
      Vector3 to;
      ASSERT_TRUE(branch.Selected()->GetDestination(to));
      EXPECT_FLOAT_EQ(to.x, c.chosen_x) << c.what;
    }
    TearDown();
    SetUp();
  }
}

// The fall-back goal gets an order with a registered path, so its 0 comes from the missing flanker
// and not from a missing path.
TEST_F(SelfPreservationGoalsTest, NoFlankerOrNoThreateningEnemyNeverMakesTheFlankerGoalsApply) {
  AddPath("retreat", {Vector3{0.0f, 0.0f, 0.0f}, Vector3{12.0f, 0.0f, 0.0f}});
  CMemberSoldier* member = Member("lookout", Vector3{0.0f, 0.0f, 0.0f});
  EXPECT_EQ(MemberFlankingSoldier(member), nullptr);
  COrderParams order;
  order.path = CrcStringConst("retreat");
  member->GetUnit()->order = order;
  CMemberGoalCoverFromFlanker cover;
  cover.Init(member, COrderParams());
  CMemberGoalFallBackFromFlanker fall_back;
  fall_back.Init(member, order);
  uint8_t conditions = 0;
  EXPECT_EQ(cover.Evaluate(&conditions), 0.0f);
  EXPECT_EQ(fall_back.Evaluate(&conditions), 0.0f);
  // The flanker goals leave the conditions alone.
  EXPECT_EQ(conditions, 0);
}

TEST_F(SelfPreservationGoalsTest, TheFlankerCountsOnlyOnceHeKnowsTheSoldier) {
  AddPath("retreat", {Vector3{10.0f, 0.0f, 0.0f}, Vector3{0.0f, 4.0f, -1.0f}, Vector3{0.0f, 0.0f, -4.0f}});
  CMemberSoldier* member = Member("lookout", Vector3{0.0f, 0.0f, 0.0f});
  CMemberSoldier* enemy = Member("flanker", Vector3{30.0f, 0.0f, 0.0f});
  CAIActor* own = member->GetActor();
  CAIActor* other = enemy->GetActor();
  own->side = 0;
  other->side = 1;
  own->threat_list.hostile_mask = 1u << 1;
  other->threat_list.hostile_mask = 1u << 0;
  // The flanker is in play.
  other->actor_flags |= kActorActive;
  COrderParams order;
  order.path = CrcStringConst("retreat");
  member->GetUnit()->order = order;
  CMemberGoalFallBackFromFlanker fall_back;
  fall_back.Init(member, order);
  uint8_t conditions = 0;
  // Flanked, but by an enemy that does not know him: no threat.
  member->ArmFlanked();
  // An entry is initialised with the one who knows first and the one known second. This one tells
  // the soldier of the enemy, which alone does not make the enemy a flanker.
  CAIThreatEntry entry;
  entry.Init(member->GetUnit(), enemy->GetUnit());
  own->threat_list.InsertAndShare(entry);
  member->FlankedTrigger().Get()->Evaluate(10.0f);
  EXPECT_EQ(MemberFlankingSoldier(member), nullptr);
  EXPECT_EQ(fall_back.Evaluate(&conditions), 0.0f);
  // The reverse entry lets the enemy know the soldier. The trigger is evaluated again afterwards,
  // and only now does the look-up name the enemy.
  CAIThreatEntry back;
  back.Init(enemy->GetUnit(), member->GetUnit());
  other->threat_list.InsertAndShare(back);
  member->FlankedTrigger().Get()->Evaluate(10.0f);
  EXPECT_EQ(MemberFlankingSoldier(member), other);
  EXPECT_EQ(conditions, 0);
}

}  // namespace
