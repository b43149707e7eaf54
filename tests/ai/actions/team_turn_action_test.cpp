// The team turn action: the members look at the point one after another by
// their stagger delays, a team without members finishes at once, and the
// delays left are saved.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "ai/actions/team_actions.h"
#include "ai/ai_team.h"
#include "ai/ai_test_support.h"
#include "core/serial/bit_buffer.h"
#include "core/text/crc_string.h"

namespace {

// Drives the team turn action by hand on a small team built by the fixture, with no game loop
// running. Team() makes the soldiers and their team, Turn() queues the action and fetches it back,
// and each test then calls Start() and Update() itself, so the seconds passed are exactly the
// steps it gives. Progress is read from the soldiers' body yaw and from the action's own delays.
constexpr uint32_t kTeamTurnActionAlpha = CrcStringConst("Alpha");

class TeamTurnActionTest : public AITest {
 protected:
  // A team of soldiers in the slots given, each at its own place south of
  // the point (0, 0, 100) and facing away from it.
  CAITeam* Team(const std::vector<int32_t>& slots) {
    for (size_t i = 0; i < slots.size(); ++i) {
      CAISoldier& soldier = NewSoldier();
      soldier.GetUnit()->faction_hash = CrcStringConst("DEFAULT");
      soldier.GetUnit()->SetPosition(Vector3{static_cast<float>(i), 0, 0});
      soldier.fire_team_slot = slots[i];
      soldier.body_yaw = 3.0f;
      CAIManager::Get().AddSoldierToTeam(&soldier, kTeamTurnActionAlpha, false, false, false);
    }
    return CAIManager::Get().FindTeamByName(kTeamTurnActionAlpha);
  }
  // Null when the handle from Queue finds no action in the table, so each test asserts on the
  // result before using it.
  CAITeamTurnAction* Turn(CAITeam* team) {
    CAITeamTurnActionRequest request(team, Vector3{0, 0, 100});
    return static_cast<CAITeamTurnAction*>(Table().Find(CAITeamTurnAction::Queue(request)));
  }
  // The tolerance has to cover the soldiers' sideways offsets: from x = 4 the point at z = 100
  // bears about 0.04 rad off straight ahead, still under 0.05.
  static bool Turned(const CAISoldier* soldier) { return std::fabs(soldier->body_yaw) < 0.05f; }
};

TEST_F(TeamTurnActionTest, SlotOneTurnsLastAndSlotsFourAndFiveFirst) {
  CAITeam* team = Team({1, 2, 3, 4, 5});
  team->team_flags &= ~uint32_t{kTeamNoStagger};
  CAITeamTurnAction* turn = Turn(team);
  ASSERT_NE(turn, nullptr);
  ASSERT_TRUE(turn->Start());
  struct Step {
    float dt;
    std::vector<int32_t> turned;
  };
  // Seconds since the order: 0, 0.25, 0.5, 0.7, 0.8.
  const Step steps[] = {
      {0.0f, {4, 5}}, {0.25f, {3, 4, 5}}, {0.25f, {2, 3, 4, 5}}, {0.2f, {2, 3, 4, 5}}, {0.1f, {1, 2, 3, 4, 5}},
  };
  for (const Step& step : steps) {
    // Checked before each update, so the action may finish only in the update that turns slot 1.
    EXPECT_FALSE(turn->IsFinished());
    turn->Update(step.dt);
    std::vector<int32_t> turned;
    // Slots are visited in ascending order, as the expected lists are written, since the vectors
    // compare element by element.
    for (int32_t slot = 1; slot <= 5; ++slot) {
      const CAISoldier* soldier = team->FindMemberBySlot(slot, false);
      ASSERT_NE(soldier, nullptr);
      if (Turned(soldier)) turned.push_back(slot);
    }
    EXPECT_EQ(turned, step.turned) << "step of " << step.dt;
  }
  EXPECT_TRUE(turn->IsFinished());
  team->ForEachMemberSoldier([](CAIActor* member) {
    EXPECT_NE(static_cast<CAISoldier*>(member)->flag_a & kSoldierSelfPreservationAllowed, 0u);
  });
}

TEST_F(TeamTurnActionTest, ATeamWithoutMembersFinishesOnItsFirstUpdate) {
  CAITeam* team = Team({4});
  CAITeamTurnAction* turn = Turn(team);
  ASSERT_NE(turn, nullptr);
  // Emptied only after queuing, so the action meets a team that has lost its soldier since the
  // order.
  team->members.Clear();
  team->leader = nullptr;
  ASSERT_TRUE(turn->Start());
  turn->Update(0.0f);
  EXPECT_TRUE(turn->IsFinished());
}

TEST_F(TeamTurnActionTest, TheDelaysLeftAreSaved) {
  CAITeam* team = Team({4, 1});
  team->team_flags &= ~uint32_t{kTeamNoStagger};
  CAITeamTurnAction* turn = Turn(team);
  ASSERT_NE(turn, nullptr);
  ASSERT_TRUE(turn->Start());
  turn->Update(0.1f);
  CBitBuffer buffer(256);
  ASSERT_TRUE(turn->SerializeOwn(buffer, 4));
  // Back to the start, so that the copy reads what was just written.
  buffer.SetPosition(0);
  CAITeamTurnAction copy;
  ASSERT_TRUE(copy.SerializeOwn(buffer, 5));
  for (int i = 0; i < CAITeamTurnAction::kMaxMembers; ++i) EXPECT_EQ(copy.delays[i], turn->delays[i]);
  // Slot 1 starts at 0.75 s, less the 0.1 s update; this also keeps the comparison above from
  // passing on zeros alone.
  EXPECT_FLOAT_EQ(*std::max_element(copy.delays, copy.delays + CAITeamTurnAction::kMaxMembers), 0.65f);
  // Cut short: refused.
  CBitBuffer short_buffer(8);
  EXPECT_FALSE(copy.SerializeOwn(short_buffer, 5));
}

}  // namespace
