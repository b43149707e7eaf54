// The search branch of the goal tree: the children the order's search mode
// builds, the turn toward the enemy a nearby comrade of the same faction
// colour fights, the aim at a target from where the soldier stands, and the
// reach of the cover search the soldier's guts give.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "ai/ai_actor.h"
#include "ai/ai_soldier.h"
#include "ai/ai_tuning.h"
#include "rules/faction_manager.h"
#include "script/npc/group_manager.h"
#include "script/npc/member_goals_search.h"
#include "script/npc/member_soldier.h"
#include "script/npc/member_soldier_test_support.h"
#include "script/npc/order_params.h"
#include "script/script_manager.h"
#include "world/core.h"

namespace {

constexpr uint32_t kAllies = CrcStringConst("Allies");
constexpr uint32_t kAxis = CrcStringConst("Axis");
constexpr uint32_t kGreens = CrcStringConst("Greens");

class SearchGoalsTest : public MemberSoldierFixture {
 protected:
  void SetUp() override {
    MemberSoldierFixture::SetUp();
    const uint32_t none[kFireTeams] = {};
    CFactionManager& factions = CFactionManager::Get();
    factions.Reset();
    // The Greens wear the Allies' colour under another name.
    factions.CreateFaction(kAllies, CList<uint32_t>{}, 0x00FF8040u, none, 0, 0, 0, false);
    factions.CreateFaction(kAxis, CList<uint32_t>{}, 0x004040FFu, none, 0, 0, 0, false);
    factions.CreateFaction(kGreens, CList<uint32_t>{}, 0x00FF8040u, none, 0, 0, 0, false);
  }
  void TearDown() override {
    CFactionManager::Get().Reset();
    MemberSoldierFixture::TearDown();
  }
  static void Knows(CMemberSoldier* who, CMemberSoldier* whom) {
    CAIThreatEntry entry;
    entry.Init(who->GetUnit(), whom->GetUnit());
    who->GetActor()->threat_list.InsertAndShare(entry);
  }
  static CMemberSoldier* Of(CMemberSoldier* member, uint32_t faction, uint32_t side) {
    member->GetUnit()->SetFaction(faction);
    CAIActor* actor = member->GetActor();
    actor->side = side;
    actor->threat_list.hostile_mask = 1u << (1 - side);
    actor->actor_flags |= kActorActive;
    return member;
  }
};

TEST_F(SearchGoalsTest, OnlyTheAimAtLastSearchBuildsTheTwoGoals) {
  struct Case {
    uint32_t search;
    std::vector<std::string> children;
  } cases[] = {
      {kOrderModeAimAtLast, {"CMemberGoalFaceSquadThreat", "CMemberGoalAimAtTarget"}},
      {kOrderModeNormal, {}},
      {0, {}},
  };
  for (const Case& c : cases) {
    COrderParams order;
    order.search = c.search;
    CMemberGoalSearch search;
    search.Init(nullptr, order);
    EXPECT_EQ(ChildNames(search), c.children) << std::hex << c.search;
  }
  // Every order starts with the AimAtLast search; without children the
  // branch never applies.
  EXPECT_EQ(COrderParams().search, kOrderModeAimAtLast);
  COrderParams none;
  none.search = kOrderModeNormal;
  CMemberGoalSearch empty;
  empty.Init(Member("alone", Vector3{}), none);
  uint8_t conditions = 0;
  EXPECT_EQ(empty.Evaluate(&conditions), 0.0f);
  EXPECT_EQ(empty.Selected(), nullptr);
}

TEST_F(SearchGoalsTest, ASoldierTurnsTowardTheEnemyOfAComradeOfHisColourWithin50WhoKnowsHim) {
  struct Case {
    const char* what;
    float comrade_x;
    uint32_t comrade_faction;
    bool enemy_knows_him;
    bool own_target;
    bool applies;
  } cases[] = {
      {"a comrade exactly 50.0 away", 50.0f, kAllies, true, false, true},
      {"a comrade 50.1 away", 50.1f, kAllies, true, false, false},
      {"another faction of the same colour", 10.0f, kGreens, true, false, true},
      {"another colour next to him", 1.0f, kAxis, true, false, false},
      {"an enemy that has not noticed him", 10.0f, kAllies, false, false, false},
      {"a target of his own", 10.0f, kAllies, true, true, false},
  };
  for (const Case& c : cases) {
    CMemberSoldier* soldier = Of(Member("rifleman", Vector3{0.0f, 0.0f, 0.0f}), kAllies, 0);
    CMemberSoldier* comrade = Of(Member("buddy", Vector3{c.comrade_x, 0.0f, 0.0f}), c.comrade_faction, 0);
    CMemberSoldier* enemy = Of(Member("enemy", Vector3{c.comrade_x, 0.0f, 30.0f}), kAxis, 1);
    Knows(comrade, enemy);
    if (c.enemy_knows_him) Knows(enemy, soldier);
    if (c.own_target) Knows(soldier, enemy);
    CMemberGoalFaceSquadThreat goal;
    goal.Init(soldier, COrderParams());
    uint8_t conditions = 0;
    EXPECT_EQ(goal.Evaluate(&conditions), c.applies ? 1.0f : 0.0f) << c.what;
    EXPECT_EQ(conditions, 0) << c.what;
    if (c.applies) {
      // Facing the enemy across, from his own place.
      const Vector3 at = soldier->GetActor()->GetNavPosition();
      const Vector3 there = enemy->GetActor()->GetNavPosition();
      const float length = std::sqrt((there.x - at.x) * (there.x - at.x) + (there.z - at.z) * (there.z - at.z));
      EXPECT_NEAR(goal.Facing().x, (there.x - at.x) / length, 1e-5f) << c.what;
      EXPECT_NEAR(goal.Facing().z, (there.z - at.z) / length, 1e-5f) << c.what;
      EXPECT_EQ(goal.Facing().y, 0.0f) << c.what;
      // The turn: a move where he stands, and a decision once he is free.
      soldier->UpdateGoal();
      goal.Execute();
      EXPECT_TRUE(soldier->GetActor()->HasLiveAction()) << c.what;
      EXPECT_TRUE(IsPending(soldier, CMemberSoldier::kUpdateGoalCallback)) << c.what;
    }
    TearDown();
    SetUp();
  }
}

TEST_F(SearchGoalsTest, ASoldierWhoCanFireWhereHeStandsHoldsCoverThereAndDecidesAgainLater) {
  CMemberSoldier* soldier = Of(Member("rifleman", Vector3{0.0f, 0.0f, 0.0f}), kAllies, 0);
  CMemberSoldier* enemy = Of(Member("enemy", Vector3{20.0f, 0.0f, 0.0f}), kAxis, 1);
  CMemberGoalAimAtTarget goal;
  goal.Init(soldier, COrderParams());
  uint8_t conditions = 0;
  // No target of his own and no live group to share one: nothing to aim at.
  EXPECT_EQ(goal.Evaluate(&conditions), 0.0f);
  Knows(soldier, enemy);
  ASSERT_EQ(goal.Evaluate(&conditions), 1.0f);
  EXPECT_TRUE(goal.CanFireHere());
  Vector3 to;
  EXPECT_FALSE(goal.GetDestination(to));
  EXPECT_EQ(conditions, 0);
  // His earlier callbacks go: the five-second decision is the only one left.
  soldier->UpdateGoal();
  ASSERT_GT(PendingOf(soldier), 1);
  goal.Execute();
  EXPECT_EQ(PendingOf(soldier), 1);
  EXPECT_TRUE(soldier->GetActor()->HasLiveAction());
}

TEST_F(SearchGoalsTest, ASoldierWithoutATargetAdoptsTheEnemyHisLiveGroupSeesInTheSameEvaluate) {
  CMemberSoldier* soldier = Of(Member("rifleman", Vector3{0.0f, 0.0f, 0.0f}), kAllies, 0);
  CMemberSoldier* comrade = Of(Member("buddy", Vector3{4.0f, 0.0f, 0.0f}), kAllies, 0);
  CMemberSoldier* enemy = Of(Member("enemy", Vector3{20.0f, 0.0f, 0.0f}), kAxis, 1);
  CMemberGoalAimAtTarget goal;
  goal.Init(soldier, COrderParams());
  uint8_t conditions = 0;
  // In a group whose members see nobody, there is nothing to adopt.
  CGroup& group = CGroupManager::Get().GetOrCreateGroup(CrcStringConst("squad"));
  group.units = {soldier->GetUnit(), comrade->GetUnit()};
  ASSERT_NE(CGroupManager::Get().BuildGroupAI(CrcStringConst("squad")), nullptr);
  EXPECT_EQ(goal.Evaluate(&conditions), 0.0f);
  EXPECT_EQ(soldier->GetActor()->threat_list.FindEntryForActor(enemy->GetActor()), nullptr);
  // The comrade sees the enemy: the soldier takes him as his own target and
  // aims at him from where he stands.
  Knows(comrade, enemy);
  ASSERT_EQ(goal.Evaluate(&conditions), 1.0f);
  EXPECT_NE(soldier->GetActor()->threat_list.FindEntryForActor(enemy->GetActor()), nullptr);
  EXPECT_TRUE(goal.CanFireHere());
  EXPECT_EQ(conditions, 0);
}

TEST_F(SearchGoalsTest, TheCoverSearchWidensWithTheSoldiersGutsWithinHalfAndTwiceTheUsualCircle) {
  struct Case {
    const char* kind;
    float radius;
  } cases[] = {
      {"Regular", 25.0f},         // GRP_REGULAR_GUTS 5.0: the usual circle
      {"Officer", 15.0f},         // 3.0
      {"Elite", 50.0f},           // 10.0
      {"CMemberSoldier", 50.0f},  // the elite's guts
      {"Fodder", 22.5f},          // 1.5 x the rookie's 3.0
      {"MP", 12.5f},              // 0.0: held at half the circle
  };
  for (const Case& c : cases) {
    CMemberSoldier* member = MemberOfKind(c.kind, c.kind, Vector3{});
    ASSERT_NE(member, nullptr) << c.kind;
    EXPECT_FLOAT_EQ(member->GetCoverSearchArea(false, true).radius, c.radius) << c.kind;
    // Unscaled, every soldier searches the usual circle.
    EXPECT_FLOAT_EQ(member->GetCoverSearchArea(false, false).radius, 25.0f) << c.kind;
  }
  const CAIActor* actor = Member("plain", Vector3{})->GetActor();
  EXPECT_FLOAT_EQ(actor->CoverSearchRadius(16.0f), 50.0f);  // an elite under an officer
  EXPECT_FLOAT_EQ(actor->CoverSearchRadius(-4.0f), 12.5f);
  EXPECT_FLOAT_EQ(actor->CoverSearchRadius(std::numeric_limits<float>::quiet_NaN()), 25.0f);
  EXPECT_FLOAT_EQ(actor->CoverSearchRadius(std::numeric_limits<float>::infinity()), 25.0f);
  // A tuning whose regular guts are not above 0 leaves the usual circle.
  CAITuning& tuning = CAITuning::Get();
  const float regular = tuning.Float(kAITuningGrpRegularGuts);
  for (float tuned : {0.0f, -1.0f}) {
    tuning.SetFloat(kAITuningGrpRegularGuts, tuned);
    EXPECT_FLOAT_EQ(actor->CoverSearchRadius(5.0f), 25.0f) << tuned;
  }
  tuning.SetFloat(kAITuningGrpRegularGuts, 8.0f);
  EXPECT_FLOAT_EQ(actor->CoverSearchRadius(4.0f), 12.5f);
  EXPECT_FLOAT_EQ(actor->CoverSearchRadius(10.0f), 31.25f);
  tuning.SetFloat(kAITuningGrpRegularGuts, regular);
}

}  // namespace
