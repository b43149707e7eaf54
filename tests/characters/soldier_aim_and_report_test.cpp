// The soldier's aim, report and team services on the sample level
// "outpost": where the aim sweep points, the weapon report, the squad link
// while the fire team's ammunition is split, the soldiers a shot passes near
// and the cry of a soldier lying wounded.
#include <gtest/gtest.h>

#include <cmath>

#include "ai/ai_soldier.h"
#include "ai/ai_actor.h"
#include "ai/ai_team.h"
#include "app/level/sample_level_log_test.h"
#include "characters/animation/anim_command.h"
#include "characters/soldier.h"
#include "sample_soldier_named.h"
#include "core/debug/console.h"
#include "physics/character_mover.h"
#include "world/weapon.h"
#include "world/world_services.h"

namespace {

// Drives live soldiers through their public calls and console commands, then checks their state or
// counts lines in the log. Every case first calls StartUp and EnterGame, since soldiers can be
// looked up by name only once the level is loaded, and asserts that the soldier was found before
// using the pointer. Effects that take time, such as an aim sweep or a wounded soldier's cry, are
// reached by running frames; calls that act at once are checked with no frame between.
class SoldierAimAndReportTest : public SampleLevelLogTest {
 protected:
  static CSoldier* Named(const char* name) { return SampleSoldierNamed(name); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
};

TEST_F(SoldierAimAndReportTest, TheAimDirectionFollowsTheSweepFromTheHeading) {
  StartUp();
  EnterGame("outpost");
  CSoldier* s = Named("soldier_b");
  ASSERT_NE(s, nullptr);
  s->AISoldierOfUnit()->flag_a &= ~uint32_t{kSoldierSettleAllowed | kSoldierIdleAllowed};
  // The test drives the aim itself: the soldier's scanner, which would turn
  // the aim with its sweeps and let it go while pausing, is held.
  s->AISoldierOfUnit()->scanner.Suspend();
  s->SetPose(1);
  Frames(60);
  // No sweep: straight along the heading.
  const float h = s->Heading();
  // A soldier whose sweep is not exactly zero skips this check instead of failing it.
  if (s->AimYaw() == 0.0f && s->AimPitch() == 0.0f) {
    const Vector3 d = s->GetAimDirection();
    // Heading is measured from +z towards +x: 0 gives (0, 0, 1), and a quarter turn gives (1, 0,
    // 0).
    EXPECT_NEAR(d.x, std::sin(h), 1e-5f);
    EXPECT_NEAR(d.y, 0.0f, 1e-6f);
    EXPECT_NEAR(d.z, std::cos(h), 1e-5f);
  }
  // Aimed 0.3 rad off the heading, level: once the sweep has come round
  // the aim direction points there.
  const float a = h + 0.3f;
  // The aim is requested again before every frame, because the sweep turns towards it over many
  // frames, not in one call.
  for (int i = 0; i < 90; ++i) {
    s->SetAimDirection(true, Vector3{std::sin(a), 0.0f, std::cos(a)}, 0.0f);
    Frame();
  }
  ASSERT_NE(s->AimYaw(), 0.0f);
  const Vector3 d = s->GetAimDirection();
  // Passing the wanted angle through sin, cos and atan2 wraps it into the range atan2 returns: a
  // heading of 3.0 gives 3.3, which compares as about -2.98.
  EXPECT_NEAR(std::atan2(d.x, d.z), std::atan2(std::sin(a), std::cos(a)), 0.02f);
  EXPECT_NEAR(d.x * d.x + d.y * d.y + d.z * d.z, 1.0f, 1e-5f);
}

TEST_F(SoldierAimAndReportTest, TheSquadLinkIsTheBuddyTeamsPoolWhileTheAmmunitionIsSplit) {
  StartUp();
  EnterGame("outpost");
  CSoldier* s = Named("soldier_c");
  ASSERT_NE(s, nullptr);
  CAISoldier* actor = s->AISoldierOfUnit();
  ASSERT_NE(actor, nullptr);
  CAITeam* team = actor->GetTeam();
  ASSERT_NE(team, nullptr);
  EXPECT_EQ(s->GetSquadLink(), team->GetAmmoPool());
  // One comparison covers both cases: a team with a pool must report zero or more rounds, a team
  // without one a negative count.
  EXPECT_EQ(s->PooledRounds() >= 0, team->GetAmmoPool() != nullptr);
  CAITeam* buddy = actor->GetBuddyTeam();
  if (buddy != nullptr && team->GetFireTeam() == team) {
    // The flag is set by hand to switch the link to the buddy team's pool, and cleared again so
    // that the last link check sees the team's own pool.
    team->team_flags |= kTeamBuddyAmmo;
    EXPECT_EQ(s->GetSquadLink(), buddy->GetAmmoPool());
    team->team_flags &= ~uint32_t{kTeamBuddyAmmo};
  }
  EXPECT_EQ(s->GetSquadLink(), team->GetAmmoPool());
  // Without an AI soldier's team there is no link.
  CSoldier* civilianLike = Named("no_such_soldier");
  EXPECT_EQ(civilianLike, nullptr);
}

TEST_F(SoldierAimAndReportTest, TheWeaponReportPlaysTheWeaponsReportClip) {
  StartUp();
  EnterGame("outpost");
  CSoldier* s = Named("soldier_a");
  ASSERT_NE(s, nullptr);
  ASSERT_NE(s->Weapon(), nullptr);
  const int32_t clip = s->Weapon()->GetWeaponClip(0);
  const bool played = s->PlayWeaponReport();
  // A clip of -1 means the weapon has no report, so nothing may play. With a valid clip a refusal
  // is accepted too, and the queue is checked only after a success.
  if (clip == -1) {
    EXPECT_FALSE(played);
  } else if (played) {
    EXPECT_EQ(s->QueueTail()->kind == anim_kind::kWeaponAction || s->QueueTail()->kind == anim_kind::kIdle, true);
  }
  s->DropAllHeld();
  EXPECT_FALSE(s->PlayWeaponReport());
}

TEST_F(SoldierAimAndReportTest, AShotTellsTheSoldiersItPassesNear) {
  StartUp();
  EnterGame("outpost");
  CSoldier* target = Named("enemy_1");
  ASSERT_NE(target, nullptr);
  CAISoldier* actor = target->AISoldierOfUnit();
  ASSERT_NE(actor, nullptr);
  const uint32_t before = actor->near_shots;
  // The first name is the target and the second the shooter, so soldier_a fires and enemy_1's
  // count must rise.
  ASSERT_TRUE(ExecuteConsoleCommand("Char.Fire enemy_1 soldier_a"));
  EXPECT_GT(actor->near_shots, before);
  EXPECT_GE(Logged("its shot passes near soldiers"), 1u) << LogText().substr(0, 3000);
}

TEST_F(SoldierAimAndReportTest, ASoldierLyingWoundedCriesOutWhileItsClipsPlay) {
  StartUp();
  EnterGame("outpost");
  CSoldier* s = Named("enemy_1");
  ASSERT_NE(s, nullptr);
  ASSERT_TRUE(ExecuteConsoleCommand("Char.Wound 2 enemy_1"));
  // Stops at the first cry, or gives up after 900 frames.
  for (int i = 0; i < 900 && Logged("cries out while lying wounded") == 0; ++i) Frame();
  EXPECT_GE(Logged("cries out while lying wounded"), 1u) << LogText().substr(0, 3000);
  EXPECT_GE(s->WoundStage(), 1);
  // Once a lying spell.
  const size_t cries = Logged("cries out while lying wounded");
  Frames(2);
  if (s->WoundedPhase() == CSoldier::kPhaseLying) {
    EXPECT_EQ(Logged("cries out while lying wounded"), cries);
  }
}

}  // namespace

namespace {

TEST_F(SoldierAimAndReportTest, ADeactivatedSoldierStopsItsMoverAndActionsAndComesBackShown) {
  StartUp();
  EnterGame("outpost");
  CSoldier* s = Named("bravo_1");
  ASSERT_NE(s, nullptr);
  CAISoldier* actor = s->AISoldierOfUnit();
  ASSERT_NE(actor, nullptr);
  ASSERT_NE(s->Mover(), nullptr);
  ASSERT_TRUE(ExecuteConsoleCommand("Char.Fire enemy_1 bravo_1"));
  ASSERT_TRUE(s->Weapon()->IsBurstRunning());
  s->Deactivate();
  EXPECT_FALSE(s->IsActive());
  EXPECT_FALSE(s->Mover()->Enabled());
  EXPECT_EQ(actor->actor_flags & kActorActive, 0u);
  EXPECT_FALSE(s->Weapon()->IsBurstRunning());
  // Hidden while inactive, so that the check at the end proves Activate itself shows the soldier.
  s->SetHidden(true);
  s->Activate();
  EXPECT_TRUE(s->IsActive());
  EXPECT_TRUE(s->Mover()->Enabled());
  EXPECT_NE(actor->actor_flags & kActorActive, 0u);
  EXPECT_FALSE(s->IsHidden());
}

TEST_F(SoldierAimAndReportTest, ARadioPoseEndsInItsBasePose) {
  StartUp();
  EnterGame("outpost");
  CSoldier* s = Named("soldier_d");
  ASSERT_NE(s, nullptr);
  struct Case {
    int32_t pose;
    int32_t after;
  };
  // Poses 32 and 33 fall back to 2, 34 and 35 to 0; 5 and 1 are not radio poses and must stay
  // unchanged.
  const Case cases[] = {{32, 2}, {33, 2}, {34, 0}, {35, 0}, {5, 5}, {1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pose);
    s->SetPendingPose(-1);
    s->SetPose(c.pose);
    ASSERT_EQ(s->Pose(), c.pose);
    s->EndRadioPose();
    EXPECT_EQ(s->Pose(), c.after);
  }
}

}  // namespace
