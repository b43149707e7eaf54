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
  // The team stands in the yard south of the west room; the guard comes
  // out into the open yard south of them.
  PlaceInYard(team);
  CAIActor* guard = Guard();
  ASSERT_NE(guard, nullptr);
  PlaceSampleSoldier(guard, Vector3{-5.5f, 0.0f, -5.0f});
  Frame(33);
  int32_t rounds_before = 0;
  team->ForEachMemberSoldier([&](CAIActor* member) {
    if (CWeapon* weapon = member->GetCurrentWeapon()) rounds_before += weapon->magazineCount;
  });
  log_.clear();
  ASSERT_TRUE(ExecuteConsoleCommand("AI.TeamFire Delta -5.5 1.5 -5"));
  // The fire actions start once the team's line-of-sight plan is ready:
  // every member has reported its spot (a start refused before that still
  // marks the action as asked to start).
  const auto all_started = [&] {
    const std::vector<CAISoldierFireAction*> running = FireActions(team);
    if (running.empty()) return false;
    for (CAISoldierFireAction* fire : running)
      if (!fire->HasFlag(kActionStarted)) return false;
    return true;
  };
  Frame(33);
  for (int frame = 0; frame < 90 && !(team->IsLOSPlanReady() && all_started()); ++frame) Frame(33);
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
  // Bravo's two stand south-west of the team, in its line of fire: the
  // soldiers call them out instead of firing.
  for (int frame = 0; frame < 30; ++frame) Frame(33);
  EXPECT_TRUE(Logged("in its line")) << LogText();
  for (CAISoldierFireAction* fire : FireActions(team)) EXPECT_FALSE(fire->callouts.IsEmpty());
  // Bravo and Alpha's squad leader move north behind the wall: the team
  // fires.
  CAITeam* bravo = CAIManager::Get().FindTeamByName(CrcStringConst("Bravo"));
  ASSERT_NE(bravo, nullptr);
  float bx = -16.0f;
  bravo->ForEachMemberSoldier([&bx](CAIActor* member) {
    PlaceSampleSoldier(member, Vector3{bx, 0.0f, 12.0f});
    bx -= 1.0f;
  });
  ASSERT_NO_FATAL_FAILURE(PlaceSampleSquadLeader(Vector3{bx, 0.0f, 12.0f}));
  int shots = 0;
  for (int frame = 0; frame < 300 && shots < 6; ++frame) {
    Frame(33);
    shots = 0;
    for (CAISoldierFireAction* fire : FireActions(team)) shots += fire->shots_fired;
  }
  std::string states;
  for (CAISoldierFireAction* fire : FireActions(team)) {
    auto* m = static_cast<CAISoldier*>(fire->GetOwnerActor());
    states += " slot " + std::to_string(m->GetTeamSlot()) + " mode " + std::to_string(fire->GetRequest().kind) +
              " state " + std::to_string(fire->state) + " flags " + std::to_string(fire->state_flags) + " opts " +
              std::to_string(fire->GetRequest().options) + " threats " + std::to_string(m->threat_list.Count()) +
              " callouts " + std::to_string(fire->callouts.Count()) + ";";
  }
  EXPECT_GE(shots, 6) << states;
  // The phase after the call-outs starts at once for slot 4 and 0.25,
  // 0.5 and 0.75 s later for slots 3, 2 and 1: their first shots come in
  // that order.
  size_t first_shot[5] = {};
  team->ForEachMemberSoldier([&](CAIActor* member) {
    const int slot = static_cast<CAISoldier*>(member)->GetTeamSlot();
    const std::string line =
        "soldier fire: unit " + std::to_string(CSerializable::GetId(member->GetUnit())) + " shot 1 at ";
    for (size_t i = 0; i < log_.size(); ++i) {
      if (log_[i].find(line) != std::string::npos) {
        first_shot[slot] = i + 1;
        break;
      }
    }
  });
  for (int slot = 1; slot <= 4; ++slot) EXPECT_NE(first_shot[slot], 0u) << slot;
  EXPECT_LT(first_shot[4], first_shot[3]);
  EXPECT_LT(first_shot[3], first_shot[2]);
  EXPECT_LT(first_shot[2], first_shot[1]);
  // The bursts went through the characters' weapons: their magazines ran
  // down.
  int32_t rounds_after = 0;
  team->ForEachMemberSoldier([&](CAIActor* member) {
    if (CWeapon* weapon = member->GetCurrentWeapon()) rounds_after += weapon->magazineCount;
  });
  EXPECT_LT(rounds_after, rounds_before);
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
  PlaceInYard(team);
  Frame(33);
  // A point in the open yard south of them.
  const Vector3 point{0.0f, 1.0f, -2.0f};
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
  ASSERT_TRUE(counted->IsFinished()) << "state " << counted->state << " flags " << counted->state_flags << " shots "
                                     << counted->shots_fired << " pose " << first->CharacterPose() << " idle "
                                     << first->IsAnimationFrontIdle() << " weapon " << (first->GetCurrentWeapon() != nullptr)
                                     << " started " << counted->HasFlag(kActionStarted);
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
