// A soldier fired on from out of its sight: its fire team (or the soldier
// alone) drops what it does and clears the area the fire came from, at most
// once in 0.2 s, and never a team that keeps out of fire reactions.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ai/actions/soldier_action_requests.h"
#include "ai/actions/soldier_actions.h"
#include "ai/actions/team_action_requests.h"
#include "ai/actions/team_actions.h"
#include "ai/ai_team.h"
#include "ai/ai_test_support.h"
#include "core/serial/serializable.h"
#include "core/text/crc_string.h"
#include "rules/side_relations.h"
#include "world/weapon.h"
#include "world/weapon_record.h"

namespace {

constexpr uint32_t kSoldierFireReactionAlpha = CrcStringConst("Alpha");

class SoldierFireReactionTest : public AITest {
 protected:
  CAIManager& AI() { return CAIManager::Get(); }
  CAITeam* TeamOfThree() {
    for (int i = 0; i < 3; ++i) {
      CAISoldier& soldier = NewSoldier();
      soldier.GetUnit()->faction_hash = CrcStringConst("DEFAULT");
      soldier.GetUnit()->SetPosition(Vector3{static_cast<float>(i), 0, 0});
      AI().AddSoldierToTeam(&soldier, kSoldierFireReactionAlpha, true, false, true);
    }
    return AI().FindTeamByName(kSoldierFireReactionAlpha);
  }
  // The unfinished actions of the class on the actor.
  template <class Action>
  std::vector<Action*> Running(const CAIActor& actor) {
    std::vector<Action*> found;
    for (int list = 0; list < CAIActor::kListCount; ++list)
      for (const CAIActionHandle& handle : actor.List(list))
        if (auto* action = dynamic_cast<Action*>(Table().Find(handle)); action != nullptr && !action->IsFinished())
          found.push_back(action);
    return found;
  }
  // The actions of the class that the table holds for the actor, whatever
  // their state (an action no list holds stays until the table's next step).
  template <class Action>
  std::vector<Action*> Queued(const CAIActor& actor) {
    std::vector<Action*> found;
    for (int slot = 0; slot < CAIActionManager::kSlots; ++slot) {
      auto* action = dynamic_cast<Action*>(Table().SlotAt(slot).action);
      if (action != nullptr && action->GetOwnerSoldier() == &actor) found.push_back(action);
    }
    return found;
  }
  static Matrix44 Record() {
    Matrix44 record{};
    for (int i = 0; i < 16; ++i) record.m[i] = static_cast<float>(i);
    return record;
  }
};

struct ReactionCase {
  const char* name;
  float reaction_timer;
  uint32_t team_flags;
  bool reacts;
};

class TeamReactionCases : public SoldierFireReactionTest, public ::testing::WithParamInterface<ReactionCase> {};

TEST_P(TeamReactionCases, QueueTheTeamsClearAreaOnlyWhenAllowed) {
  const ReactionCase& c = GetParam();
  CAITeam* team = TeamOfThree();
  ASSERT_NE(team, nullptr);
  team->team_flags |= c.team_flags;
  CAISoldier* fired_on = team->FindMemberBySlot(2, false);
  ASSERT_NE(fired_on, nullptr);
  team->ForEachMemberSoldier([&](CAIActor* member) { static_cast<CAISoldier*>(member)->reaction_timer = 50.0f; });
  fired_on->reaction_timer = c.reaction_timer;
  fired_on->ReactToFire(0, Vector3{10, 1, 20}, Record());
  const std::vector<CAITeamClearAreaAction*> queued = Running<CAITeamClearAreaAction>(*team);
  ASSERT_EQ(queued.size(), c.reacts ? 1u : 0u);
  EXPECT_TRUE(Running<CAISoldierClearAreaAction>(*fired_on).empty());
  float timers = 0.0f;
  team->ForEachMemberSoldier([&](CAIActor* member) { timers += static_cast<CAISoldier*>(member)->reaction_timer; });
  if (!c.reacts) return;
  // Every member starts its wait again; the area lies 5 along x and 0.25
  // along z from the shooter, with the shooter's record.
  EXPECT_FLOAT_EQ(timers, 0.0f);
  const CAITeamClearAreaActionRequest& request = queued[0]->GetRequest();
  EXPECT_FLOAT_EQ(request.point.x, 15.0f);
  EXPECT_FLOAT_EQ(request.point.y, 1.0f);
  EXPECT_FLOAT_EQ(request.point.z, 20.25f);
  EXPECT_FLOAT_EQ(request.area.m[13], 13.0f);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TeamReactionCases,
    ::testing::Values(ReactionCase{"Waited", 1000.0f, 0, true}, ReactionCase{"JustAtTheInterval", 0.2f, 0, true},
                      ReactionCase{"TooSoon", 0.19f, 0, false},
                      ReactionCase{"TeamKeepsOut", 1000.0f, kTeamNoFireReaction, false}),
    [](const ::testing::TestParamInfo<ReactionCase>& info) { return std::string(info.param.name); });

TEST_F(SoldierFireReactionTest, ASoldierWithoutATeamClearsTheAreaItselfOnceWithinTheInterval) {
  CAISoldier& alone = NewSoldier();
  ProbeAction* held = QueueProbe(alone);
  ASSERT_NE(held, nullptr);
  alone.AddAction(Table().MakeHandle(held), kChannelKindCode, nullptr, false);
  alone.reaction_timer = 1000.0f;
  alone.ReactToFire(0, Vector3{0, 0, 0}, Record());
  // He drops what he did and clears the area himself.
  EXPECT_TRUE(held->IsFinished());
  ASSERT_EQ(Queued<CAISoldierClearAreaAction>(alone).size(), 1u);
  EXPECT_FLOAT_EQ(alone.reaction_timer, 0.0f);
  EXPECT_FLOAT_EQ(Queued<CAISoldierClearAreaAction>(alone)[0]->GetRequest().point.x, 5.0f);
  // He stands outside the record's area: the action is over at once, and
  // his lists are not given an action that has nothing left to do.
  EXPECT_TRUE(Queued<CAISoldierClearAreaAction>(alone)[0]->IsFinished());
  EXPECT_TRUE(Running<CAISoldierClearAreaAction>(alone).empty());
  // Fired on again at once: still one reaction.
  alone.ReactToFire(0, Vector3{0, 0, 0}, Record());
  EXPECT_EQ(Queued<CAISoldierClearAreaAction>(alone).size(), 1u);
  alone.reaction_timer = 0.25f;
  alone.ReactToFire(0, Vector3{0, 0, 0}, Record());
  EXPECT_EQ(Queued<CAISoldierClearAreaAction>(alone).size(), 2u);
  EXPECT_FLOAT_EQ(alone.reaction_timer, 0.0f);
}

// A shooter firing a burst at a soldier who does not see him: the soldier
// clears the lane of that line of fire, a box from the shooter to him (its
// x axis along the line, its centre halfway) widened by 5 along the line and
// 0.25 across, wherever on the map the two stand. (The shooter's place is
// never the box's size.)
struct LineOfFireCase {
  const char* name;
  Vector3 shooter;
  Vector3 target;
  Vector3 centre;
  float axis_x, axis_z;
  float half_x;
};

class LineOfFireCases : public SoldierFireReactionTest, public ::testing::WithParamInterface<LineOfFireCase> {};

TEST_P(LineOfFireCases, TheUnawareSoldierClearsTheLaneOfTheLineOfFire) {
  const LineOfFireCase& c = GetParam();
  ResetWeaponRecords();
  CAISoldier& shooter = NewSoldier();
  CAISoldier& target = NewSoldier();
  shooter.GetUnit()->SetPosition(c.shooter);
  target.GetUnit()->SetPosition(c.target);
  CWeapon* weapon;
  {
    CSerializableIdsOff ids_off;
    weapon = new CWeapon(1);
  }
  weapon->burstTimer = 0.5f;
  weapon->burstPause = 0.1f;
  shooter.GetUnit()->weapon = weapon;
  const float dx = c.target.x - c.shooter.x, dz = c.target.z - c.shooter.z;
  const float length = std::sqrt(dx * dx + dz * dz);
  const Vector3 aim{dx / length, 0.0f, dz / length};
  CList<CGameObject*> seen;
  const int reacted = CSideRelations::Get().UpdateFireContacts(&shooter, &target, 0.033f, false, true, aim, 0.95f, seen);
  shooter.GetUnit()->weapon = nullptr;
  weapon->Release();
  EXPECT_EQ(reacted, 1);
  const std::vector<CAISoldierClearAreaAction*> queued = Queued<CAISoldierClearAreaAction>(target);
  ASSERT_EQ(queued.size(), 1u);
  const auto& request = queued[0]->GetRequest();
  EXPECT_FLOAT_EQ(request.point.x, c.half_x);
  EXPECT_FLOAT_EQ(request.point.z, 0.25f);
  const AIClearAreaBox box(request);
  EXPECT_FLOAT_EQ(box.centre.x, c.centre.x);
  EXPECT_FLOAT_EQ(box.centre.z, c.centre.z);
  EXPECT_NEAR(box.x_axis.x, c.axis_x, 1e-6f);
  EXPECT_NEAR(box.x_axis.z, c.axis_z, 1e-6f);
  // Across the line: level and square to it.
  EXPECT_NEAR(box.x_axis.x * box.z_axis.x + box.x_axis.z * box.z_axis.z, 0.0f, 1e-6f);
  // The soldier stands in the lane; a step of a metre to the side is out.
  EXPECT_FALSE(box.IsOutside(c.target));
  EXPECT_TRUE(box.IsOutside(Vector3{c.target.x + box.z_axis.x, c.target.y, c.target.z + box.z_axis.z}));
}

INSTANTIATE_TEST_SUITE_P(
    Lines, LineOfFireCases,
    ::testing::Values(LineOfFireCase{"FarFromTheOriginAlongZ", {100, 0, 40}, {100, 0, 60}, {100, 0, 50}, 0, 1, 15},
                      LineOfFireCase{"Slanted", {-30, 0, 0}, {-6, 0, -7}, {-18, 0, -3.5f}, 0.96f, -0.28f, 17.5f}),
    [](const ::testing::TestParamInfo<LineOfFireCase>& info) { return std::string(info.param.name); });

}  // namespace
