// The soldier fire action in the program's own path: the sample level
// "outpost" entered through the real package request (the only sample
// level with soldiers on both sides), the fire team "Delta" ordered to fire
// by the console's AI.TeamFire, its members' fire actions firing through the
// characters' weapons at the guard across the yard, a fire action queued
// directly that stops after its shots, and a snapshot taken mid-burst read
// back with the same AI checksum.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ai/actions/sample_delta_team.h"
#include "ai/actions/soldier_actions.h"
#include "ai/actions/team_actions.h"
#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "ai/leader_record.h"
#include "characters/soldier.h"
#include "core/debug/console.h"
#include "rules/side_relations.h"
#include "world/game_object.h"
#include "world/weapon.h"

namespace {

using Request = CAISoldierFireActionRequest;

class SoldierFireSampleLevelTest : public SampleDeltaTeamTest {
 protected:
  // The guard placed at the start across the yard.
  static CAIActor* Guard() {
    CAIActor* found = nullptr;
    for (int index = 0; index < CTeamTable::kSlots; ++index) {
      CAITeam* team = CAIManager::Get().team_table.TeamAt(index);
      if (team == nullptr) continue;
      team->ForEachMemberSoldier([&](CAIActor* member) {
        const Vector3 at = member->GetBodyPosition();
        if (member->side == 1 && std::fabs(at.x - 10.0f) < 1.0f && std::fabs(at.z - 8.0f) < 1.0f) found = member;
      });
    }
    return found;
  }
  static std::vector<CAISoldierFireAction*> FireActions(CAITeam* team) {
    std::vector<CAISoldierFireAction*> out;
    team->ForEachMemberSoldier([&](CAIActor* member) {
      if (auto* fire = FirstAction<CAISoldierFireAction>(member)) out.push_back(fire);
    });
    return out;
  }
  // A fire action queued on the member at the point (aimed at it whatever
  // it sees) with the given shot count.
  CAISoldierFireAction* QueueFireAt(CAISoldier* member, const Vector3& point, int32_t shots) {
    Request request(member);
    request.aim_point = point;
    request.stand_point = member->GetPosition();
    request.shots_left = shots;
    request.options = Request::kAimAtPoint;
    const CAIActionHandle handle = CAISoldierFireAction::Queue(request);
    member->AddAction(handle, 99, nullptr, false);
    return static_cast<CAISoldierFireAction*>(CAIActionManager::Get().Find(handle));
  }
};

TEST_F(SoldierFireSampleLevelTest, TheConsolesTeamFireHasTheTeamFireBurstsStaggeredBySlot) {
  StartUp();
  EnterGame("outpost");
  CAITeam* team = BuildTeam();
  ASSERT_NE(team, nullptr);
  ASSERT_EQ(team->CountMembers(false), 4);
  log_.clear();
  ASSERT_TRUE(ExecuteConsoleCommand("AI.TeamFire Delta 10 1.5 8"));
  Frame(33);
  const std::vector<CAISoldierFireAction*> fires = FireActions(team);
  ASSERT_FALSE(fires.empty()) << LogText();
  for (CAISoldierFireAction* fire : fires) {
    auto* member = static_cast<CAISoldier*>(fire->GetOwnerActor());
    EXPECT_FLOAT_EQ(fire->StaggerDelay(), member->GetStaggerDelay());
    EXPECT_TRUE(fire->HasFlag(kActionStarted)) << member->GetTeamSlot();
    // The sector of the rules file.
    EXPECT_FLOAT_EQ(fire->GetRequest().sector_dot, CSideRelations::Get().rules.firing_sectordot);
  }
  EXPECT_TRUE(Logged("soldier fire: unit"));
  int shots = 0;
  for (int frame = 0; frame < 200 && shots == 0; ++frame) {
    Frame(33);
    for (CAISoldierFireAction* fire : FireActions(team)) shots += fire->shots_fired;
  }
  EXPECT_GT(shots, 0) << LogText();
  EXPECT_TRUE(Logged(" shot 1 at ")) << LogText();
  Quit();
}

TEST_F(SoldierFireSampleLevelTest, ThreeShotsLeftEndTheActionAfterTheThirdAndNoCountNeverEndsIt) {
  StartUp();
  EnterGame("outpost");
  CAITeam* team = BuildTeam();
  ASSERT_NE(team, nullptr);
  QuietenSenses(team);
  CAISoldier* first = team->FindMemberBySlot(4, false);
  CAISoldier* second = team->FindMemberBySlot(1, false);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  const Vector3 point{10.0f, 1.5f, 8.0f};
  CAISoldierFireAction* counted = QueueFireAt(first, point, 3);
  CAISoldierFireAction* endless = QueueFireAt(second, point, -1);
  ASSERT_NE(counted, nullptr);
  ASSERT_NE(endless, nullptr);
  const CAIActionHandle counted_handle = counted->GetHandle();
  int frames = 0;
  while (!counted->IsFinished() && frames < 600) {
    Frame(33);
    ++frames;
  }
  ASSERT_TRUE(counted->IsFinished()) << LogText();
  EXPECT_EQ(counted->shots_fired, 3);
  EXPECT_EQ(counted->GetRequest().shots_left, 0);
  EXPECT_EQ(CAIActionManager::Get().Find(counted_handle), counted);
  for (int more = 0; more < 150; ++more) Frame(33);
  EXPECT_FALSE(endless->IsFinished());
  EXPECT_GT(endless->shots_fired, 3);
  EXPECT_EQ(endless->GetRequest().shots_left, -1);

  // A snapshot taken while the endless one fires reads back to the same AI
  // checksum with the action's state.
  const CAIActionHandle endless_handle = endless->GetHandle();
  const int fired = endless->shots_fired;
  const int32_t state = endless->state;
  Snapshot snapshot;
  ASSERT_NO_FATAL_FAILURE(TakeSnapshot(snapshot));
  ASSERT_NO_FATAL_FAILURE(ReloadSnapshot(snapshot));
  auto* read = dynamic_cast<CAISoldierFireAction*>(CAIActionManager::Get().Find(endless_handle));
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->shots_fired, fired);
  EXPECT_EQ(read->state, state);
  Frame(33);
  // Back to the front end: no fire state is left.
  ReturnToShell();
  EXPECT_EQ(CAIActionManager::Get().UsedSlotCount(), 0);
  Quit();
}

}  // namespace
