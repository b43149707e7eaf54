// The soldier character's calls into its AI on the sample level "outpost":
// a soldier switched off stops its AI actor's actions; a shot at a soldier
// that one hit takes down downs it at once; the dragger's clips take hold of
// the wounded and let go through his team's drag action; a stair breach's
// strike downs the soldiers ahead of his weapon in the room.
#include <gtest/gtest.h>

#include <string>

#include "ai/actions/sample_delta_team.h"
#include "ai/actions/soldier_actions.h"
#include "ai/actions/team_actions.h"
#include "ai/ai_rooms.h"
#include "ai/threat_list.h"
#include "characters/soldier_event_hashes.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "characters/soldier.h"
#include "core/debug/console.h"
#include "rules/side_relations.h"
#include "world/weapon.h"
#include "sample_soldier_named.h"

namespace {

using SoldierAICallsTest = SampleDeltaTeamTest;

// The stop must take effect inside Deactivate itself: the walk is checked with no frame in
// between, and the later frames only show that nothing starts it again.
TEST_F(SoldierAICallsTest, ADeactivatedSoldierStopsTheWalkItsAIActorWasOn) {
  StartUp();
  EnterGame("outpost");
  CAITeam* team = BuildTeam();
  ASSERT_NE(team, nullptr);
  CAISoldier* walker = team->FindMemberBySlot(1, false);
  ASSERT_NE(walker, nullptr);
  PlaceSampleSoldier(walker, Vector3{4.0f, 0.0f, 8.0f});
  Frame(33);
  ASSERT_TRUE(ExecuteConsoleCommand("AI.Path Delta 1 -4 0 -4"));
  Frame(33);
  Frame(33);
  // The pointer is taken while the walk is still listed, so its finished state can be read once
  // the list no longer holds it.
  auto* path = FirstAction<CAISoldierPathAction>(walker);
  ASSERT_NE(path, nullptr);
  auto* soldier = dynamic_cast<CSoldier*>(walker->GetUnit());
  ASSERT_NE(soldier, nullptr);
  log_.clear();
  soldier->Deactivate();
  EXPECT_TRUE(path->IsFinished());
  EXPECT_EQ(FirstAction<CAISoldierPathAction>(walker), nullptr);
  EXPECT_EQ(walker->actor_flags & kActorActive, 0u);
  EXPECT_TRUE(Logged("deactivated: its AI actor stops its actions")) << LogText();
  // Switched off, it stays where it was stopped.
  const Vector3 at = walker->GetPosition();
  // Thirty frames give a walk that was still running time to carry him past the tolerance of
  // 0.001.
  for (int i = 0; i < 30; ++i) Frame(33);
  EXPECT_EQ(FirstAction<CAISoldierPathAction>(walker), nullptr);
  EXPECT_NEAR(walker->GetPosition().x, at.x, 1e-3f);
  EXPECT_NEAR(walker->GetPosition().z, at.z, 1e-3f);
}

TEST_F(SoldierAICallsTest, AShotDownsATargetThatOneHitTakesDownAtOnce) {
  struct Case {
    bool lethal_flag;
    bool down_at_once;
  };
  // With the flag set, one shot must bring the health state to the lethal level; without it the
  // state must stay below 2, so a lighter wound is still accepted.
  const Case cases[] = {{true, true}, {false, false}};
  StartUp();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lethal_flag);
    // The level is entered afresh for each case, so the soldier downed in the first is not the
    // target of the second.
    EnterGame("outpost");
    CSoldier* target = SampleSoldierNamed("enemy_1");
    ASSERT_NE(target, nullptr);
    CAISoldier* actor = target->AISoldierOfUnit();
    ASSERT_NE(actor, nullptr);
    // The flag is forced both ways, so neither case depends on how the level sets up this soldier.
    if (c.lethal_flag) actor->soldier_flags |= CAISoldier::kFlagLethalVulnerable;
    else actor->soldier_flags &= ~CAISoldier::kFlagLethalVulnerable;
    // Without this the first case's "with one shot" line could still be in the log and fail the
    // second case, which expects none.
    log_.clear();
    // No frame runs between the shot and the checks, which is what makes the downing immediate.
    ASSERT_TRUE(ExecuteConsoleCommand("Char.Fire enemy_1 bravo_1"));
    const int32_t lethal = CSideRelations::Get().GetLethalWoundLevel(actor);
    if (c.down_at_once) {
      EXPECT_EQ(actor->CharacterHealthState(), lethal);
      EXPECT_TRUE(Logged("with one shot (health " + std::to_string(lethal) + ")")) << LogText();
    } else {
      EXPECT_LT(actor->CharacterHealthState(), 2);
      EXPECT_FALSE(Logged("with one shot"));
    }
    ReturnToShell();
  }
}

TEST_F(SoldierAICallsTest, TheDraggersClipsTakeHoldAndLetGoThroughHisTeamsDragAction) {
  StartUp();
  EnterGame("outpost");
  CAITeam* team = BuildTeam();
  ASSERT_NE(team, nullptr);
  CAISoldier* casualty = team->FindMemberBySlot(4, false);
  ASSERT_NE(casualty, nullptr);
  ASSERT_TRUE(DownSampleSoldier(casualty, [this] { Frame(33); }));
  // The carrier is looked up only after the casualty is down, and must be somebody else.
  CAISoldier* member = GetUnitAISoldier(team->FindCarrier(-1, false));
  ASSERT_NE(member, nullptr);
  ASSERT_NE(member, casualty);
  auto* soldier = dynamic_cast<CSoldier*>(member->GetUnit());
  ASSERT_NE(soldier, nullptr);
  CSoldier* body = casualty->SoldierCharacter();
  // No drag running: the events change nothing.
  soldier->OnAnimationEvent(kEventDragGrab.hash, 0);
  EXPECT_EQ(body->Aider(), nullptr);
  soldier->OnAnimationEvent(kEventDragRelease.hash, 0);
  EXPECT_EQ(FindSoldierDragAction(member), nullptr);

  CAITarget target;
  target.Reset();
  target.object = casualty->GetUnit();
  target.point = casualty->GetPosition();
  CAIBuddyTeamDragActionRequest request(team, target);
  // Queue only gives a handle. The action is then found through the manager and added to the team;
  // before that the member had no drag action, and afterwards the lookup returns this one.
  const CAIActionHandle handle = CAIBuddyTeamDragAction::Queue(request);
  auto* drag = dynamic_cast<CAIBuddyTeamDragAction*>(CAIActionManager::Get().Find(handle));
  ASSERT_NE(drag, nullptr);
  ASSERT_NE(team->AddAction(handle, kChannelKindCode, nullptr, false), kNoActionList);
  EXPECT_EQ(FindSoldierDragAction(member), drag);
  // The request names no dragger, so this confirms that the action chose the same man whose clip
  // events the test sends.
  EXPECT_EQ(drag->dragger, member->GetUnit());
  soldier->OnAnimationEvent(kEventDragGrab.hash, 0);
  // A hold shows on two sides, the action's attached state and the casualty's aider, and both must
  // change together.
  EXPECT_TRUE(drag->IsWoundedAttached());
  EXPECT_EQ(body->Aider(), soldier);
  soldier->OnAnimationEvent(kEventDragRelease.hash, 0);
  EXPECT_FALSE(drag->IsWoundedAttached());
  EXPECT_EQ(body->Aider(), nullptr);
  // A drag that ends holding the wounded lets go.
  soldier->OnAnimationEvent(kEventDragGrab.hash, 0);
  ASSERT_TRUE(drag->IsWoundedAttached());
  drag->Finish(1);
  EXPECT_FALSE(drag->IsWoundedAttached());
  EXPECT_EQ(body->Aider(), nullptr);
  EXPECT_TRUE(Logged("lets go of casualty")) << LogText();
}

TEST_F(SoldierAICallsTest, AStairStrikeDownsTheSoldiersAheadOfTheWeaponInTheRoomAndFiresOnce) {
  struct Case {
    const char* what;
    Vector3 enemy;
    bool struck;
  };
  // The striker stands at x = 0 and faces +x, so the guard is 3 ahead, 3 behind or 11 ahead. Only
  // the first position is both in front of him and inside the room.
  const Case cases[] = {
      {"ahead in the room", Vector3{3.0f, 0.0f, 7.0f}, true},
      {"behind him", Vector3{-3.0f, 0.0f, 7.0f}, false},
      {"ahead, out of the room", Vector3{11.0f, 0.0f, 7.0f}, false},
  };
  StartUp();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EnterGame("outpost");
    CAITeam* team = BuildTeam();
    ASSERT_NE(team, nullptr);
    CAISoldier* striker = team->FindMemberBySlot(1, false);
    CAISoldier* guard = FindSampleGuard();
    ASSERT_NE(striker, nullptr);
    ASSERT_NE(guard, nullptr);
    auto* soldier = dynamic_cast<CSoldier*>(striker->GetUnit());
    ASSERT_NE(soldier, nullptr);
    QuietenSenses(team);
    guard->threat_list.sensing_flags = 0;
    PlaceSampleSoldier(striker, Vector3{0.0f, 0.0f, 7.0f});
    PlaceSampleSoldier(guard, c.enemy);
    // Facing east, along +x.
    soldier->SetHeading(1.5707964f);
    Frame(33);
    Frame(33);
    // The heading is set again because the two frames may have turned him; none runs between here
    // and the strike.
    soldier->SetHeading(1.5707964f);
    // The muzzle has to be in a room, or the cases that expect no strike could pass merely because
    // there was no room to search.
    ASSERT_NE(CAIRoomManager::Get().FindRoomAtPoint(soldier->Weapon()->GetMuzzlePosition()), nullptr);
    // Emptying the list first leaves the guard as the only threat the strike can pick from.
    striker->threat_list.Clear();
    CAIThreatEntry entry;
    entry.Init(striker->core, guard->core);
    striker->threat_list.Add(entry);
    const int32_t rounds = soldier->Weapon()->magazineCount;
    log_.clear();
    soldier->OnAnimationEvent(kEventStairStrike[0].hash, 0);
    if (c.struck) {
      EXPECT_GE(guard->CharacterHealthState(), 2);
      EXPECT_TRUE(Logged("on the stairs")) << LogText();
      // The shot goes at the body of the one struck.
      const Vector3 body = guard->GetBodyPosition();
      // Exact comparison works because no frame has moved the guard since the strike; the aim
      // height is not checked.
      EXPECT_EQ(soldier->Weapon()->burstTarget[0], body.x);
      EXPECT_EQ(soldier->Weapon()->burstTarget[2], body.z);
    } else {
      EXPECT_LT(guard->CharacterHealthState(), 2);
      EXPECT_FALSE(Logged("on the stairs"));
      // With nobody to strike, the event must not use up a round either.
      EXPECT_EQ(soldier->Weapon()->magazineCount, rounds);
    }
    ReturnToShell();
  }
}

}  // namespace
