// A fire team's friendly-fire lanes in the program's own path: the sample
// level "outpost", the fire team "Delta" in the yard by the west room's wall,
// a fire order round the wall's end ("AI.TeamFire"), and a team-mate standing
// in a corner member's line of fire, who holds that member back until he
// steps aside. Then the lanes' saved form.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ai/actions/sample_delta_team.h"
#include "ai/actions/soldier_actions.h"
#include "ai/actions/team_actions.h"
#include "ai/actions/team_fire_action.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "ai/team_los_state.h"
#include "core/debug/console.h"
#include "core/serial/bit_buffer.h"
#include "core/serial/serializable.h"

namespace {

class TeamLanesSampleLevelTest : public SampleDeltaTeamTest {
 protected:
  // The soldier's move that waits for the team fire action, or null.
  static CAIAction* WaitingMove(const CAISoldier* soldier, CAIActionHandle fire) {
    for (int list = 0; list < CAIActor::kListCount; ++list) {
      for (const CAIActionHandle& handle : soldier->List(list)) {
        CAIAction* action = CAIActionManager::Get().Find(handle);
        if (action == nullptr || action->IsFinished()) continue;
        if (std::string(action->GetClassName()) != CAISoldierMoveAction::kClassName) continue;
        if (static_cast<CAISoldierMoveAction*>(action)->GetRequest().wait_for == fire) return action;
      }
    }
    return nullptr;
  }
};

TEST_F(TeamLanesSampleLevelTest, TeamFireHoldsACornerMemberWhileAFriendStandsInHisLineOfFire) {
  CAITeam* team = EnterOutpostWithTeamInYard();
  ASSERT_NE(team, nullptr);
  QuietenSenses(team);
  CAISoldier* corner_member = team->FindMemberBySlot(2, false);
  CAISoldier* friend_soldier = team->FindMemberBySlot(4, false);
  ASSERT_NE(corner_member, nullptr);
  ASSERT_NE(friend_soldier, nullptr);
  ASSERT_TRUE(ExecuteConsoleCommand("AI.TeamFire Delta -6 1.5 14"));
  auto* fire = FirstAction<CAITeamFireAction>(team);
  ASSERT_NE(fire, nullptr);
  const CAIActionHandle fire_handle = fire->GetHandle();
  Frame(33);
  ASSERT_NE(fire->state & CAITeamFireAction::kCornerGiven, 0u) << LogText();
  // The corner member's line of fire runs from where he stands to the
  // corner; a team-mate standing a metre along it blocks it.
  const Vector3 from = corner_member->GetBodyPosition();
  const Vector3 corner = fire->corner_point;
  const float length = Flat(from, corner);
  ASSERT_GT(length, 1.5f);
  const Vector3 in_line{from.x + (corner.x - from.x) / length, from.y, from.z + (corner.z - from.z) / length};
  PlaceSampleSoldier(friend_soldier, in_line);
  // The lanes are worked out once the corner members have set off; the
  // member's move then waits while the friend stays in his line.
  CAIAction* move = nullptr;
  for (int frame = 0; frame < 30 && (fire->los.ready == 0 || move == nullptr); ++frame) {
    Frame(33);
    PlaceSampleSoldier(friend_soldier, in_line);
    move = WaitingMove(corner_member, fire_handle);
  }
  ASSERT_EQ(fire->los.ready, 1) << LogText();
  ASSERT_NE(move, nullptr) << LogText();
  EXPECT_TRUE(fire->los.HoldsLane(corner_member->GetUnit()));
  for (int frame = 0; frame < 20; ++frame) {
    Frame(33);
    PlaceSampleSoldier(friend_soldier, in_line);
    ASSERT_FALSE(move->HasFlag(kActionStarted)) << "frame " << frame << "\n" << LogText();
  }
  EXPECT_FALSE(fire->AcceptsMember(corner_member->GetUnit()));
  EXPECT_TRUE(Logged("team lanes: unit " + std::to_string(CSerializable::GetId(corner_member->GetUnit())) +
                     " held, a friend stands in its line of fire"));
  // The friend steps out of the line: the member goes.
  PlaceSampleSoldier(friend_soldier, Vector3{from.x - 6.0f, from.y, from.z - 6.0f});
  bool started = false;
  for (int frame = 0; frame < 10 && !started; ++frame) {
    Frame(33);
    started = CAIActionManager::Get().Find(move->GetHandle()) == nullptr || move->HasFlag(kActionStarted);
  }
  EXPECT_TRUE(started) << LogText();
  Quit();
}

TEST_F(TeamLanesSampleLevelTest, ALaneHoldsItsMemberForAtMostTheHoldTime) {
  CAITeam* team = EnterOutpostWithTeamInYard();
  ASSERT_NE(team, nullptr);
  CAISoldier* member = team->FindMemberBySlot(2, false);
  CAISoldier* friend_soldier = team->FindMemberBySlot(4, false);
  ASSERT_NE(member, nullptr);
  ASSERT_NE(friend_soldier, nullptr);
  // The lanes run to a point north of the member; the friend stands a
  // metre along the line.
  const Vector3 at = member->GetBodyPosition();
  const Vector3 point{at.x, at.y, at.z + 4.0f};
  CAIFormation formation;
  formation.active[member->order_word] = 1;
  formation.active[friend_soldier->order_word] = 1;
  CAITeamLOSState lanes;
  lanes.Recompute(team, point, formation);
  EXPECT_EQ(lanes.ready, 1);
  EXPECT_EQ(lanes.lane_count, 2);
  EXPECT_TRUE(lanes.HoldsLane(member->GetUnit()));
  PlaceSampleSoldier(friend_soldier, Vector3{at.x, at.y, at.z + 1.0f});
  Frame(33);
  const struct {
    float elapsed;
    bool clear;
  } cases[] = {{0.0f, false}, {2.9f, false}, {CAITeamLOSState::kHoldSeconds, true}, {10.0f, true}};
  for (const auto& c : cases) {
    lanes.elapsed = c.elapsed;
    EXPECT_EQ(lanes.IsLaneClear(member->GetUnit()), c.clear) << "after " << c.elapsed << " s";
  }
  // A unit without a lane is never held.
  lanes.elapsed = 0.0f;
  EXPECT_TRUE(lanes.IsLaneClear(FindSampleSquadLeader()->GetUnit()));
  // The saved form keeps the lanes; a count past five is refused.
  std::vector<uint8_t> bytes(256);
  CBitBuffer out(bytes.data(), bytes.size(), false);
  ASSERT_TRUE(lanes.Serialize(out, 4));
  CBitBuffer in(bytes.data(), bytes.size(), false);
  CAITeamLOSState read;
  ASSERT_TRUE(read.Serialize(in, 5));
  EXPECT_EQ(read.ready, 1);
  EXPECT_EQ(read.lane_count, 2);
  EXPECT_TRUE(read.HoldsLane(member->GetUnit()));
  EXPECT_FLOAT_EQ(read.point.z, point.z);
  // The same record with a count of six lanes.
  CBitBuffer bad_out(bytes.data(), bytes.size(), false);
  bad_out.WriteBits(1, 8);
  bad_out.WriteFloat(0.0f);
  for (int i = 0; i < 3; ++i) bad_out.WriteFloat(0.0f);
  bad_out.WriteBits(6, 8);
  for (int i = 0; i < 6; ++i) bad_out.WriteBits(1, 32);
  CBitBuffer bad_in(bytes.data(), bytes.size(), false);
  CAITeamLOSState refused;
  EXPECT_FALSE(refused.Serialize(bad_in, 5));
  EXPECT_EQ(refused.lane_count, 0);
  Quit();
}

}  // namespace
