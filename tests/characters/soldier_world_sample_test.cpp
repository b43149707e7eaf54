// The soldiers of the sample level "outpost" in the program's own path: the
// real level start builds every start soldier from its unit's record (body,
// head, ragdoll, weapon), the world pass steps them every frame, a shot from
// the console fires the weapon and starts the firing clip, and a wound sends
// the body limp, to rest on the ground and into the wounded clips, from
// which a revival brings it back kneeling. The soldiers and their weapons go
// with the level.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "app/level/sample_level_log_test.h"
#include "characters/animation/anim_command.h"
#include "characters/soldier.h"
#include "core/debug/console.h"
#include "render/scene_node.h"
#include "world/ammo_pool.h"
#include "world/weapon.h"
#include "world/weapon_record.h"
#include "world/world_services.h"

namespace {

class SoldierWorldSampleTest : public SampleLevelLogTest {
 protected:
  static CSoldier* Named(const char* name) {
    for (CHuman* human : CWorldRegistry::Get().characters) {
      if (human->IsType(kTypeCSoldier) && human->NameHash() == CrcString(0, name)) return static_cast<CSoldier*>(human);
    }
    return nullptr;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
};

TEST_F(SoldierWorldSampleTest, TheStartSoldiersAreArmedAnimatedSoldiersSteppedByTheWorldPass) {
  StartUp();
  EnterGame("outpost");
  struct Case {
    const char* name;
    const char* weapon;
  };
  const Case cases[] = {{"soldier_a", "M4"}, {"soldier_b", "M4"}, {"soldier_c", "SAW"},
                        {"bravo_1", "M4"},   {"bravo_2", "M4"},   {"enemy_1", "AK47"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CSoldier* s = Named(c.name);
    ASSERT_NE(s, nullptr);
    EXPECT_GT(s->BoneCount(), 0);
    EXPECT_NE(s->Head(), nullptr);
    EXPECT_NE(s->Mover(), nullptr);
    EXPECT_NE(s->Ragdoll(), nullptr);
    ASSERT_NE(s->Weapon(), nullptr);
    EXPECT_EQ(s->Weapon()->weaponId, FindWeaponIdByName(CrcString(0, c.weapon)));
    EXPECT_NE(s->AISoldierOfUnit(), nullptr);
  }
  EXPECT_GE(Logged(" set up: set soldier, weapon "), 7u) << LogText();
  CSoldier* a = Named("soldier_a");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(a->QueueHead(), nullptr);
  const uint32_t updates = a->updates;
  const float time = a->QueueHead()->time;
  Frames(10);
  EXPECT_GE(a->updates, updates + 10);
  EXPECT_TRUE(a->UpdateRan());
  // The idle loop plays on.
  EXPECT_NE(a->QueueHead()->time, time);
  EXPECT_EQ(a->QueueHead()->kind, anim_kind::kIdle);
}

TEST_F(SoldierWorldSampleTest, AShotFromTheConsoleFiresTheWeaponAndStartsThePosesFiringClip) {
  StartUp();
  EnterGame("outpost");
  CSoldier* a = Named("soldier_a");
  CSoldier* b = Named("soldier_b");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // Pose 0 has no firing clip: the shot starts no layer.
  ASSERT_EQ(a->Pose(), 0);
  ASSERT_TRUE(ExecuteConsoleCommand("Char.Fire enemy_1 soldier_a"));
  EXPECT_TRUE(a->Weapon()->IsBurstRunning());
  EXPECT_TRUE(a->FirstLayer().IsNull());
  // Pose 1 ("IDLE_STD_SIGHT") starts "sld1_stdSight_shoot" one frame in;
  // the soldier's AI neither settles its weapon nor grows bored meanwhile.
  b->AISoldierOfUnit()->flag_a &= ~uint32_t{kSoldierSettleAllowed | kSoldierIdleAllowed};
  b->SetPose(1);
  Frames(60);
  ASSERT_EQ(b->Pose(), 1);
  ASSERT_TRUE(ExecuteConsoleCommand("Char.Fire enemy_1 soldier_b"));
  EXPECT_EQ(b->FirstLayer().track, b->FindClip(CrcStringConst("sld1_stdSight_shoot")).track);
  EXPECT_FLOAT_EQ(b->LayerTime(0), 0.0333333f);
  const Vector3 neck = Named("enemy_1")->GetNeckPosition();
  EXPECT_FLOAT_EQ(b->ShotTarget().x, neck.x);
  EXPECT_FLOAT_EQ(b->ShotTarget().z, neck.z);
  // The burst runs on the soldier's own frame.
  const int32_t magazine = b->Weapon()->magazineCount;
  Frames(30);
  EXPECT_LT(b->Weapon()->magazineCount, magazine);
}

TEST_F(SoldierWorldSampleTest, AWoundedSoldierFallsComesToRestLiesWoundedAndIsRevivedKneeling) {
  StartUp();
  EnterGame("outpost");
  CSoldier* s = Named("enemy_1");
  ASSERT_NE(s, nullptr);
  // Through the AI soldier, as a hit's damage does.
  ASSERT_TRUE(ExecuteConsoleCommand("Char.Wound 2 enemy_1"));
  EXPECT_EQ(s->AISoldierOfUnit()->health_state, 2);
  EXPECT_EQ(s->HealthState(), kHealthDown);
  EXPECT_TRUE(s->IsRagdollActive());
  EXPECT_EQ(s->Weapon(), nullptr);
  EXPECT_EQ(s->WoundedPhase(), CSoldier::kPhaseComingToRest);
  Frame();
  // The first wounded frame starts stage 1 from the rules' keys.
  EXPECT_EQ(s->WoundStage(), 1);
  EXPECT_GE(s->WoundTimer(), 119.0f);
  EXPECT_LE(s->WoundTimer(), 180.0f);
  // At rest (or after ten seconds limp) the body lies in a wounded posture.
  for (int i = 0; i < 400 && s->WoundedPhase() == CSoldier::kPhaseComingToRest; ++i) Frame();
  EXPECT_NE(s->WoundedPhase(), CSoldier::kPhaseComingToRest);
  EXPECT_FALSE(s->IsRagdollActive());
  EXPECT_GE(s->DeathTimer(), 2.0f);
  Frames(3);
  EXPECT_EQ(s->WoundedPhase(), CSoldier::kPhaseLying);
  ASSERT_NE(s->HoldClip().track, nullptr);
  // Revived: kneeling in its idle loop.
  ASSERT_TRUE(ExecuteConsoleCommand("Char.Wound 0 enemy_1"));
  EXPECT_EQ(s->HealthState(), kHealthStanding);
  EXPECT_EQ(s->Pose(), 2);
  ASSERT_NE(s->QueueHead(), nullptr);
  EXPECT_EQ(s->QueueHead()->clip, s->FindClip(CrcStringConst("sld1_knl_idle0")).track);
  // A state outside 0 to 4 is refused.
  s->SetHealthState(7);
  EXPECT_EQ(s->HealthState(), kHealthStanding);
  EXPECT_TRUE(Logged("health state 7 refused"));
}

TEST_F(SoldierWorldSampleTest, SoldiersAndTheirWeaponsGoWithTheLevelAndComeBackWithTheNext) {
  StartUp();
  EnterGame("outpost");
  ASSERT_TRUE(ExecuteConsoleCommand("Char.Wound 2 soldier_d"));
  Frames(5);
  ReturnToShell();
  EXPECT_TRUE(CWorldRegistry::Get().characters.empty());
  EnterGame("outpost");
  CSoldier* d = Named("soldier_d");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->HealthState(), kHealthStanding);
  EXPECT_NE(d->Weapon(), nullptr);
  Frames(5);
}

// A grenade throw takes its grenade from the team's pool and plays the
// toss; a kind no pool holds (-1 among them) is refused without the pool
// being asked, and an empty pool refuses. Out of ammunition means no round
// loaded and none of the weapon's kind in the pool.
TEST_F(SoldierWorldSampleTest, AThrowNeedsAGrenadeInThePoolAndAnEmptyWeaponWithAnEmptyPoolIsOutOfAmmunition) {
  StartUp();
  EnterGame("outpost");
  CSoldier* a = Named("soldier_a");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(a->AISoldierOfUnit(), nullptr);
  ASSERT_NE(a->AISoldierOfUnit()->GetTeam(), nullptr);
  CAmmoPool* pool = a->AISoldierOfUnit()->GetTeam()->GetAmmoPool();
  ASSERT_NE(pool, nullptr);
  ASSERT_TRUE(ExecuteConsoleCommand("Char.Pose 2"));
  Frames(60);
  const Vector3 target{0.0f, 0.0f, -12.0f};
  const Vector3 launch{0.0f, 4.0f, -6.0f};
  struct Case {
    const char* what;
    int32_t kind;
    int32_t frags;
    bool accepted;
  };
  const Case cases[] = {
      {"no projectile", -1, 2, false},
      {"a rock", 3, 2, false},
      {"a frag with none in the pool", 2, 0, false},
      {"a frag", 2, 2, true},
  };
  for (const Case& c : cases) {
    pool->Set(CAmmoPool::kFragGrenades, c.frags);
    EXPECT_EQ(a->RequestThrow(&target, launch, nullptr, false, 0, c.kind), c.accepted) << c.what;
    EXPECT_EQ(a->ProjectileKind(), c.kind) << c.what;
    EXPECT_EQ(a->HasThrowTarget(), c.accepted) << c.what;
  }
  // The unaimed throw plays the kneeling toss (throw action 1).
  bool toss = false;
  for (const CAnimCommand* cmd = a->QueueHead(); cmd != nullptr; cmd = cmd->next)
    toss = toss || (cmd->clip != nullptr && cmd->clip->id == CrcStringConst("sld1_knl_toss3"));
  EXPECT_TRUE(toss);

  // Out of ammunition: rounds loaded, then none loaded with rounds in the
  // pool, then none anywhere.
  CWeapon* w = a->Weapon();
  ASSERT_NE(w, nullptr);
  ASSERT_NE(w->record, nullptr);
  EXPECT_FALSE(a->IsOutOfAmmunition());
  w->magazineCount = 0;
  pool->Set(w->record->bulletAmmoKind, 30);
  EXPECT_FALSE(a->IsOutOfAmmunition());
  pool->Set(w->record->bulletAmmoKind, 0);
  EXPECT_TRUE(a->IsOutOfAmmunition());
  ReturnToShell();
  Quit();
}

// The clips' events: "RELOAD" refills the magazine from the pool, the part
// events hide and show a node of the weapon, an event the soldier does not
// know goes on to the human's handler, and nothing happens while the events
// are off.
TEST_F(SoldierWorldSampleTest, TheClipsEventsReloadAndHidePartsAndUnknownOnesReachTheHuman) {
  StartUp();
  EnterGame("outpost");
  CSoldier* a = Named("soldier_a");
  ASSERT_NE(a, nullptr);
  CWeapon* w = a->Weapon();
  ASSERT_NE(w, nullptr);
  ASSERT_NE(w->record, nullptr);
  CAmmoPool* pool = a->AISoldierOfUnit()->GetTeam()->GetAmmoPool();
  ASSERT_NE(pool, nullptr);
  pool->Set(w->record->bulletAmmoKind, 100);
  const uint32_t seen = a->EventsSeen();
  w->magazineCount = 0;
  a->SetEventsOff(true);
  a->OnAnimationEvent(CrcStringConst("RELOAD"), 0);
  EXPECT_EQ(w->magazineCount, 0);
  a->SetEventsOff(false);
  a->OnAnimationEvent(CrcStringConst("RELOAD"), 0);
  EXPECT_EQ(w->magazineCount, w->record->magazineSize);
  EXPECT_EQ(a->EventsSeen(), seen);
  // Unknown: the human counts it.
  a->OnAnimationEvent(CrcStringConst("Step"), 7);
  EXPECT_EQ(a->EventsSeen(), seen + 1);
  EXPECT_EQ(a->LastEvent(), CrcStringConst("Step"));
  // A part of a gunner's weapon.
  CSoldier* gunner = nullptr;
  for (CHuman* h : CWorldRegistry::Get().characters) {
    auto* s = h->IsType(kTypeCSoldier) ? static_cast<CSoldier*>(h) : nullptr;
    if (s != nullptr && s->Weapon() != nullptr && s->Weapon()->FindInSubtree(CrcStringConst("muzzle")) != nullptr)
      gunner = s;
  }
  ASSERT_NE(gunner, nullptr);
  VornObject* muzzle = gunner->Weapon()->FindInSubtree(CrcStringConst("muzzle"));
  gunner->OnAnimationEvent(0xF3DADB60u, CrcStringConst("muzzle"));
  EXPECT_NE(muzzle->flags & VornObject::kFlagHidden, 0u);
  gunner->OnAnimationEvent(0x0E6DEF4Du, CrcStringConst("muzzle"));
  EXPECT_EQ(muzzle->flags & VornObject::kFlagHidden, 0u);
  // A part the weapon lacks changes nothing.
  gunner->OnAnimationEvent(0xF3DADB60u, CrcStringConst("no_such_part"));
  ReturnToShell();
  Quit();
}

// The orders' FireWeapon is FireAt: a burst at a point, a non-finite point
// refused.
TEST_F(SoldierWorldSampleTest, TheOrdersFireWeaponIsFireAt) {
  StartUp();
  EnterGame("outpost");
  CSoldier* a = Named("soldier_a");
  ASSERT_NE(a, nullptr);
  Frames(5);
  EXPECT_FALSE(a->FireWeapon(Vector3{NAN, 0.0f, 0.0f}, nullptr));
  EXPECT_FALSE(a->Weapon()->IsBurstRunning());
  EXPECT_TRUE(a->FireWeapon(Named("enemy_1")->GetNeckPosition(), Named("enemy_1")));
  EXPECT_TRUE(a->Weapon()->IsBurstRunning());
  ReturnToShell();
  Quit();
}

}  // namespace
