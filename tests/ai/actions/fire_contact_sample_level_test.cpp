// The fire contacts in the program's own path on the sample level
// "outpost": a member of the fire team "Delta" fires at the guard across the
// yard, who does not see it; its fire reaches the rules each frame of the
// burst and the guard's team reacts (clears the area the fire came from).
// A player's fire order counts its shots and its takedown in the score and
// on the shooter's unit; a soldier that went down and left its team is
// revived by its team's order and rejoins it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "ai/actions/sample_delta_team.h"
#include "ai/actions/soldier_actions.h"
#include "ai/actions/team_actions.h"
#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "ai/leader_record.h"
#include "rules/rules_services.h"
#include "world/core.h"
#include "world/game_object.h"
#include "characters/human.h"
#include "physics/human_ragdoll.h"
#include "physics/physics_body.h"

namespace {

using Request = CAISoldierFireActionRequest;

std::string HexName(uint32_t name) {
  char text[16];
  std::snprintf(text, sizeof(text), "%08X", name);
  return text;
}

class FireContactSampleLevelTest : public SampleDeltaTeamTest {
 protected:
  // The level's start, Delta in the yard, Bravo out of the line behind the
  // wall and the guard in the open yard south of Delta, blind to it.
  CAITeam* Prepare() {
    CAITeam* team = EnterOutpostWithTeamInYard();
    if (team == nullptr) return nullptr;
    if (CAITeam* bravo = CAIManager::Get().FindTeamByName(CrcStringConst("Bravo"))) {
      float x = -16.0f;
      bravo->ForEachMemberSoldier([&x](CAIActor* member) {
        PlaceSampleSoldier(member, Vector3{x, 0.0f, 12.0f});
        x -= 1.0f;
      });
    }
    // Alpha's squad leader too.
    if (CAISoldier* leader = FindSampleSquadLeader()) PlaceSampleSoldier(leader, Vector3{-19.0f, 0.0f, 12.0f});
    guard_ = FindSampleGuard();
    if (guard_ == nullptr) return nullptr;
    PlaceSampleSoldier(guard_, Vector3{-5.5f, 0.0f, -5.0f});
    guard_team_ = guard_->GetTeam();
    if (guard_team_ != nullptr) QuietenSenses(guard_team_);
    Frame(33);
    return team;
  }
  CAISoldierFireAction* QueueFire(CAISoldier* shooter, uint32_t options, float steadiness = 1.0f) {
    Request request(shooter);
    const Vector3 at = guard_->GetPosition();
    request.aim_point = Vector3{at.x, at.y + 1.5f, at.z};
    request.stand_point = shooter->GetPosition();
    request.shots_left = -1;
    request.steadiness = steadiness;
    request.options = options;
    const CAIActionHandle handle = CAISoldierFireAction::Queue(request);
    shooter->AddAction(handle, 99, nullptr, false);
    return static_cast<CAISoldierFireAction*>(CAIActionManager::Get().Find(handle));
  }

  CAISoldier* guard_ = nullptr;
  CAITeam* guard_team_ = nullptr;
};

TEST_F(FireContactSampleLevelTest, ABurstAtTheGuardMakesItsTeamReactThroughTheFireContacts) {
  CAITeam* team = Prepare();
  ASSERT_NE(team, nullptr);
  ASSERT_NE(guard_team_, nullptr);
  CAISoldier* shooter = team->FindMemberBySlot(4, false);
  ASSERT_NE(shooter, nullptr);
  CAISoldierFireAction* fire = QueueFire(shooter, Request::kAimAtPoint);
  ASSERT_NE(fire, nullptr);
  log_.clear();
  for (int frame = 0; frame < 450 && Logged("reacts to fire on soldier") == 0; ++frame) Frame(33);
  EXPECT_GT(fire->shots_fired, 0) << LogText();
  EXPECT_GT(Logged("fire contacts:"), 0u) << LogText();
  // The guard's team, fired on from out of its sight, reacted as a team.
  EXPECT_GT(Logged("team " + HexName(guard_team_->name_hash) + " reacts to fire on soldier"), 0u) << LogText();
  // The burst put the guard's team under fire.
  EXPECT_NE(guard_->GetLeaderRecord().flags & kRecordAlerted, 0u);
  Quit();
}

TEST_F(FireContactSampleLevelTest, APlayersShotsAndTakedownCountInTheScoreAndOnTheUnit) {
  CAITeam* team = Prepare();
  ASSERT_NE(team, nullptr);
  CAISoldier* shooter = team->FindMemberBySlot(4, false);
  ASSERT_NE(shooter, nullptr);
  ASSERT_NE(shooter->core, nullptr);
  // The guard is in the shooter's sight: the player's shot is the rules'
  // to decide, and a steady one in the open takes it down.
  shooter->threat_list.Update(0.0f, true, false);
  CScoreKeeper& score = CScoreKeeper::Get();
  const uint32_t faction = shooter->core->GetFaction();
  const int32_t shots_stat = score.GetStat(kStatPrecisionShots, faction);
  const int32_t kills_stat = score.GetStat(kStatPrecisionKills, faction);
  ASSERT_EQ(shooter->core->shot_count, 0);
  ASSERT_EQ(shooter->core->kill_count, 0);
  CAISoldierFireAction* fire = QueueFire(shooter, Request::kPlayerOrder);
  ASSERT_NE(fire, nullptr);
  for (int frame = 0; frame < 450 && fire->shots_fired == 0; ++frame) Frame(33);
  ASSERT_EQ(fire->shots_fired, 1) << LogText();
  EXPECT_EQ(shooter->core->shot_count, 1);
  EXPECT_EQ(score.GetStat(kStatPrecisionShots, faction), shots_stat + 1);
  EXPECT_EQ(shooter->core->kill_count, 1) << LogText();
  EXPECT_EQ(score.GetStat(kStatPrecisionKills, faction), kills_stat + 1);
  EXPECT_TRUE(guard_->IsIncapacitated());
  // The takedown's call-out.
  EXPECT_TRUE(Logged("takes its target down (report FCF7F069)")) << LogText();
  EXPECT_FALSE(Logged("misses its takedown"));
  // The counters are the unit's: they travel with a snapshot.
  Snapshot snapshot;
  ASSERT_NO_FATAL_FAILURE(TakeSnapshot(snapshot));
  ReturnToShell();
  EnterGame("outpost");
  ASSERT_TRUE(snapshot.buffer.SetPosition(0));
  ASSERT_TRUE(LoadWorldSnapshot(snapshot.buffer, CClassTable::Get())) << LogText();
  CAITeam* read_team = CAIManager::Get().FindTeamByName(kSampleDelta);
  ASSERT_NE(read_team, nullptr);
  CAISoldier* read = read_team->FindMemberBySlot(4, false);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->core->shot_count, 1);
  EXPECT_EQ(read->core->kill_count, 1);
  Quit();
}

// A player's shot without steadiness never takes the target down: the
// shooter calls out the miss and no kill is counted.
TEST_F(FireContactSampleLevelTest, AnUnsteadyPlayersShotMissesItsTakedownAndCallsItOut) {
  CAITeam* team = Prepare();
  ASSERT_NE(team, nullptr);
  CAISoldier* shooter = team->FindMemberBySlot(4, false);
  ASSERT_NE(shooter, nullptr);
  ASSERT_NE(shooter->core, nullptr);
  shooter->threat_list.Update(0.0f, true, false);
  CAISoldierFireAction* fire = QueueFire(shooter, Request::kPlayerOrder, 0.0f);
  ASSERT_NE(fire, nullptr);
  for (int frame = 0; frame < 450 && fire->shots_fired == 0; ++frame) Frame(33);
  ASSERT_GE(fire->shots_fired, 1) << LogText();
  EXPECT_TRUE(Logged("misses its takedown (report 8D4505A6)")) << LogText();
  EXPECT_FALSE(Logged("takes its target down"));
  EXPECT_EQ(shooter->core->kill_count, 0);
  Quit();
}

// A save taken after the takedown, while the guard falls limp, reads back to
// the AI checksum it was taken with: the limp body's bones stand on its
// ragdoll's bodies, not on bone matrices composed again from the saved locals.
TEST_F(FireContactSampleLevelTest, ASnapshotAfterTheTakedownReadsBackWithTheLimpBodysBonesOnItsBodies) {
  CAITeam* team = Prepare();
  ASSERT_NE(team, nullptr);
  CAISoldier* shooter = team->FindMemberBySlot(4, false);
  ASSERT_NE(shooter, nullptr);
  shooter->threat_list.Update(0.0f, true, false);
  CAISoldierFireAction* fire = QueueFire(shooter, Request::kPlayerOrder);
  ASSERT_NE(fire, nullptr);
  for (int frame = 0; frame < 450 && !guard_->IsIncapacitated(); ++frame) Frame(33);
  ASSERT_TRUE(guard_->IsIncapacitated()) << LogText();
  // A few frames into the fall.
  Frame(33);
  Frame(33);
  const uint32_t guard_name = guard_->name_hash;
  const uint32_t ragdolls = ComputeSoldierPhysicsChecksum();
  Snapshot snapshot;
  ASSERT_NO_FATAL_FAILURE(TakeSnapshot(snapshot));
  // ReloadSnapshot checks the AI checksum, which holds the ragdolls' bones.
  ASSERT_NO_FATAL_FAILURE(ReloadSnapshot(snapshot));
  EXPECT_EQ(ComputeSoldierPhysicsChecksum(), ragdolls);
  const CHumanRagdoll* ragdoll = nullptr;
  for (CSerializable* o = CSerializable::FirstObject(); o != nullptr; o = CSerializable::NextObject(o)) {
    const auto* soldier = dynamic_cast<const CAISoldier*>(o);
    if (soldier == nullptr || soldier->name_hash != guard_name) continue;
    const auto* human = dynamic_cast<const CHuman*>(soldier->GetUnit());
    if (human != nullptr) ragdoll = human->Ragdoll();
  }
  ASSERT_NE(ragdoll, nullptr);
  ASSERT_TRUE(ragdoll->IsLimp());
  for (int i = 0; i < ragdoll->BodyCount(); ++i) {
    const CPhysicsBody* body = ragdoll->Body(i);
    const VornObject* bone = ragdoll->Bone(i);
    if (body == nullptr || bone == nullptr) continue;
    const Matrix44 at = body->GetTransformMatrix();
    for (int k = 12; k < 15; ++k) EXPECT_FLOAT_EQ(bone->world.m[k], at.m[k]) << "body " << i;
  }
  Quit();
}

TEST_F(FireContactSampleLevelTest, ASoldierThatLeftItsTeamDownIsRevivedByItsTeamAndRejoins) {
  CAITeam* team = Prepare();
  ASSERT_NE(team, nullptr);
  CAISoldier* downed = team->FindMemberBySlot(2, false);
  ASSERT_NE(downed, nullptr);
  downed->SetHealthState(2, nullptr, false, 7);
  Frame(33);
  ASSERT_TRUE(downed->IsDown());
  ASSERT_EQ(team->members.Find(downed->GetUnit()), nullptr);
  ASSERT_EQ(downed->GetTeam(), nullptr);
  EXPECT_EQ(CAIManager::Get().OnReviveTeam(kSampleDelta), 4);
  EXPECT_FALSE(downed->IsIncapacitated());
  // Standing near its leader, it is back among the members in a few frames.
  for (int frame = 0; frame < 60 && team->members.Find(downed->GetUnit()) == nullptr; ++frame) Frame(33);
  EXPECT_NE(team->members.Find(downed->GetUnit()), nullptr) << LogText();
  EXPECT_EQ(downed->GetTeam(), team);
  Quit();
}

// The frames after a snapshot taken as the guard falls go on as the
// unsaved run did, from the first: the limp bodies' places, velocities
// and sleep clocks read back bit for bit, and the physics steps them in
// the same order.
TEST_F(FireContactSampleLevelTest, TheFallGoesOnFrameForFrameAfterASnapshotTakenAsTheGuardFalls) {
  CAITeam* team = Prepare();
  ASSERT_NE(team, nullptr);
  CAISoldier* shooter = team->FindMemberBySlot(4, false);
  ASSERT_NE(shooter, nullptr);
  shooter->threat_list.Update(0.0f, true, false);
  ASSERT_NE(QueueFire(shooter, Request::kPlayerOrder), nullptr);
  for (int frame = 0; frame < 450 && !guard_->IsIncapacitated(); ++frame) Frame(33);
  ASSERT_TRUE(guard_->IsIncapacitated()) << LogText();
  Frame(33);
  Frame(33);
  const uint32_t guard_name = guard_->name_hash;
  const auto guard_ragdoll = [guard_name]() -> const CHumanRagdoll* {
    for (CSerializable* o = CSerializable::FirstObject(); o != nullptr; o = CSerializable::NextObject(o)) {
      const auto* soldier = dynamic_cast<const CAISoldier*>(o);
      if (soldier == nullptr || soldier->name_hash != guard_name) continue;
      const auto* human = dynamic_cast<const CHuman*>(soldier->GetUnit());
      return human != nullptr ? human->Ragdoll() : nullptr;
    }
    return nullptr;
  };
  struct Step {
    uint64_t bodies;
    uint32_t ragdolls;
  };
  const auto run = [&](int frames) {
    std::vector<Step> steps;
    for (int frame = 0; frame < frames; ++frame) {
      Frame(33);
      const CHumanRagdoll* ragdoll = guard_ragdoll();
      steps.push_back({CHumanRagdoll::HashBodies(ragdoll, 0), ComputeSoldierPhysicsChecksum()});
    }
    return steps;
  };
  constexpr int kFrames = 30;
  Snapshot snapshot;
  ASSERT_NO_FATAL_FAILURE(TakeSnapshot(snapshot));
  const std::vector<Step> unsaved = run(kFrames);
  ASSERT_NO_FATAL_FAILURE(ReloadSnapshot(snapshot));
  ASSERT_NE(guard_ragdoll(), nullptr);
  ASSERT_TRUE(guard_ragdoll()->IsLimp());
  const std::vector<Step> loaded = run(kFrames);
  for (int i = 0; i < kFrames; ++i) {
    EXPECT_EQ(loaded[i].bodies, unsaved[i].bodies) << "frame " << i + 1 << " after the load";
    EXPECT_EQ(loaded[i].ragdolls, unsaved[i].ragdolls) << "frame " << i + 1 << " after the load";
  }
  Quit();
}

}  // namespace
