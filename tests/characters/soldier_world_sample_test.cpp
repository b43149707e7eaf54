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
#include "characters/animation/anim_page_cache.h"
#include "characters/animation/anim_store.h"
#include "characters/soldier_pose_graph.h"
#include "core/math/quaternion_ops.h"
#include "characters/soldier.h"
#include "core/debug/console.h"
#include "physics/human_ragdoll.h"
#include "core/math/matrix_ops.h"
#include "render/scene_node.h"
#include "rules/rules_services.h"
#include "world/ammo_pool.h"
#include "world/projectile.h"
#include "world/core.h"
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
  EXPECT_FALSE(s->IsLyingWounded());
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
  EXPECT_TRUE(s->IsLyingWounded());
  EXPECT_FALSE(s->IsBeingTreated());
  s->SetBeingAided(true);
  EXPECT_EQ(s->WoundedPhase(), CSoldier::kPhaseTreated);
  ASSERT_NE(s->QueueHead(), nullptr);
  EXPECT_EQ(s->IsBeingTreated(),
            s->QueueHead()->kind == anim_kind::kIdle || s->QueueHead()->kind == anim_kind::kHold);
  s->SetBeingAided(false);
  EXPECT_EQ(s->WoundedPhase(), CSoldier::kPhaseLying);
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

namespace {

// The grenade's way through the clip events: a take-grenade event puts one
// into the hand (a second drops the first, so exactly one is held), and the
// toss clip's own take-grenade event and "Grenade_Toss", played by the
// soldier's frames, throw the one in hand with the stored launch vector. A toss with nothing in hand does nothing.
TEST_F(SoldierWorldSampleTest, TheTossClipsReleaseThrowsTheGrenadeTakenIntoTheHand) {
  StartUp();
  EnterGame("outpost");
  CSoldier* a = Named("soldier_a");
  ASSERT_NE(a, nullptr);
  CAmmoPool* pool = a->AISoldierOfUnit()->GetTeam()->GetAmmoPool();
  ASSERT_NE(pool, nullptr);
  ASSERT_TRUE(ExecuteConsoleCommand("Char.Pose 2"));
  Frames(60);
  // Nothing in hand: the release does nothing.
  const int32_t live = CProjectileManager::Get().Count();
  a->OnAnimationEvent(CrcStringConst("Grenade_Toss"), 0);
  EXPECT_EQ(a->ProjectileInHand(), nullptr);
  EXPECT_EQ(CProjectileManager::Get().Count(), live);

  pool->Set(CAmmoPool::kFragGrenades, 2);
  const Vector3 target{0.0f, 0.0f, -12.0f};
  const Vector3 launch{0.0f, 4.0f, -6.0f};
  ASSERT_TRUE(a->RequestThrow(&target, launch, nullptr, false, 0, 2));
  a->OnAnimationEvent(0x04BBEC4Cu, 0);
  CProjectile* first = a->ProjectileInHand();
  ASSERT_NE(first, nullptr);
  a->OnAnimationEvent(0x395D990Au, 1);
  CProjectile* held = a->ProjectileInHand();
  ASSERT_NE(held, nullptr);
  EXPECT_NE(held, first);
  EXPECT_EQ(CProjectileManager::Get().Count(), live + 2);
  // The toss clip takes its own grenade into the hand early on (the one
  // held is dropped) and its release throws the one in hand.
  uint32_t heldId = held->id;
  for (int i = 0; i < 200 && a->ProjectileInHand() != nullptr; ++i) {
    heldId = a->ProjectileInHand()->id;
    Frame();
  }
  EXPECT_EQ(a->ProjectileInHand(), nullptr);
  EXPECT_TRUE(Logged("throws its grenade")) << LogText();
  const CProjectile* thrown = CProjectileManager::Get().FindById(heldId);
  if (thrown != nullptr) {
    EXPECT_TRUE(thrown->velocity.y != 0.0f || thrown->velocity.z != 0.0f);
  }
  // The events' other hand work: the left hand follows the weapon again.
  a->SetLeftGrabFollowsWeapon(false);
  a->OnAnimationEvent(0xA4053D82u, 0);
  EXPECT_TRUE(a->LeftGrabFollowsWeapon());
  // A round for the grip needs a launcher; a rifle makes none.
  a->OnAnimationEvent(0x53A670D6u, 0);
  EXPECT_EQ(a->ProjectileInGrip(), nullptr);
  a->OnAnimationEvent(0xBD0A83D8u, 0);
  EXPECT_FALSE(a->LeftGrabFollowsWeapon());
  // A grenade held when the level goes is let go with it.
  a->OnAnimationEvent(0x04BBEC4Cu, 0);
  EXPECT_NE(a->ProjectileInHand(), nullptr);
  ReturnToShell();
  EnterGame("outpost");
  Frames(3);
  ReturnToShell();
  Quit();
}

// When the soldier may fire: an idle loop of a pose with a firing clip once
// its blend in is 0.25 s old; not in pose 0, which has none; an action with
// the fire-ready byte. A shot counts in the side's statistics.
TEST_F(SoldierWorldSampleTest, CanFireFollowsTheFrontCommandAndAShotIsCounted) {
  StartUp();
  EnterGame("outpost");
  CSoldier* b = Named("soldier_b");
  ASSERT_NE(b, nullptr);
  b->AISoldierOfUnit()->flag_a &= ~uint32_t{kSoldierSettleAllowed | kSoldierIdleAllowed};
  ASSERT_EQ(b->Pose(), 0);
  EXPECT_FALSE(b->CanFire());
  b->SetPose(1);
  Frames(60);
  ASSERT_EQ(b->Pose(), 1);
  ASSERT_NE(b->QueueHead(), nullptr);
  ASSERT_EQ(b->QueueHead()->kind, anim_kind::kIdle);
  EXPECT_TRUE(b->CanFire());
  EXPECT_TRUE(b->CanFireNow());
  CAnimCommand* front = b->QueueHead();
  const float time = front->time;
  const float blendIn = front->blend_in;
  front->blend_in = 1.0f;
  front->time = 0.2f;
  EXPECT_FALSE(b->CanFire());
  front->time = 0.3f;
  EXPECT_TRUE(b->CanFire());
  front->time = time;
  front->blend_in = blendIn;
  // A shot is counted for the side.
  const uint32_t faction = b->AISoldierOfUnit()->core->GetFaction();
  const int32_t shots = CScoreKeeper::Get().GetStat(kStatBulletsUsed, faction);
  ASSERT_TRUE(b->FireAt(Named("enemy_1")->GetNeckPosition(), Named("enemy_1")));
  EXPECT_EQ(CScoreKeeper::Get().GetStat(kStatBulletsUsed, faction), shots + 1);
  EXPECT_TRUE(b->HasOverlayClip());
  b->ResetWeaponState();
  EXPECT_FALSE(b->Weapon()->IsBurstRunning());
  // The aim: a direction ends the rest; reset lets it rest; a zero vector
  // changes nothing.
  b->SetAimDirection(false, Vector3{0.0f, 0.0f, 2.0f}, 3.0f);
  EXPECT_FLOAT_EQ(b->AimDirection().z, 1.0f);
  EXPECT_FLOAT_EQ(b->AimSpeed(), 3.0f);
  EXPECT_FALSE(b->IsAimResting());
  b->SetAimDirection(false, Vector3{0.0f, 0.0f, 0.0f}, 0.0f);
  EXPECT_FLOAT_EQ(b->AimDirection().z, 1.0f);
  b->ResetAim();
  EXPECT_TRUE(b->IsAimResting());
  ReturnToShell();
  Quit();
}

}  // namespace

namespace {

// A carry from the console: the wounded soldier goes limp with its chest
// linked to the aider's ragdoll and its wounded phase carried; putting it
// down takes the link out and starts the phase again from coming to rest.
// A level left with one soldier carried and one limp frees both before the
// next level starts (AddressSanitizer checks the order).
TEST_F(SoldierWorldSampleTest, ACarryLinksTheWoundedToTheAiderAndGoesWithTheLevel) {
  StartUp();
  EnterGame("outpost");
  CSoldier* a = Named("soldier_a");
  CSoldier* d = Named("soldier_d");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(d, nullptr);
  ASSERT_NE(a->Ragdoll(), nullptr);
  ASSERT_TRUE(ExecuteConsoleCommand("Char.Wound 2 soldier_d"));
  Frames(3);
  ASSERT_TRUE(ExecuteConsoleCommand("Char.Carry soldier_a soldier_d"));
  EXPECT_EQ(d->WoundedPhase(), CSoldier::kPhaseCarried);
  EXPECT_EQ(d->Aider(), a);
  EXPECT_EQ(a->CarriedSoldier(), d);
  EXPECT_TRUE(a->IsCarrying());
  EXPECT_TRUE(d->IsRagdollActive());
  EXPECT_EQ(d->HasCarryLink(), a->Ragdoll()->BodyCount() > 9) << a->Ragdoll()->BodyCount();
  EXPECT_TRUE(Logged("Char.Carry: ")) << LogText();
  // The carrier's pose is its own; the body marked carried blends in over
  // 1.25 s unless snapped.
  d->SetBeingCarried(true, false);
  EXPECT_TRUE(d->IsBeingCarried());
  EXPECT_FLOAT_EQ(d->SnapshotBlendTime(), 1.25f);
  Frames(10);
  // Putting down: no link, coming to rest again.
  d->SetBeingCarried(false, false);
  ASSERT_TRUE(ExecuteConsoleCommand("Char.Carry - soldier_d"));
  EXPECT_FALSE(d->HasCarryLink());
  EXPECT_EQ(d->Aider(), nullptr);
  EXPECT_EQ(a->CarriedSoldier(), nullptr);
  EXPECT_FALSE(a->IsCarrying());
  EXPECT_EQ(d->WoundedPhase(), CSoldier::kPhaseComingToRest);
  // Carry again, then the carrier falls: the carried soldier falls with it.
  ASSERT_TRUE(ExecuteConsoleCommand("Char.Carry soldier_a soldier_d"));
  ASSERT_EQ(d->Aider(), a);
  a->StartSoldierRagdoll();
  EXPECT_EQ(d->Aider(), nullptr);
  EXPECT_FALSE(d->HasCarryLink());
  EXPECT_FALSE(a->IsCarrying());
  // Leave the level with one carried and one limp.
  ASSERT_TRUE(ExecuteConsoleCommand("Char.Wound 2 soldier_b"));
  ASSERT_TRUE(ExecuteConsoleCommand("Char.Carry soldier_c soldier_d"));
  Frames(5);
  ReturnToShell();
  EXPECT_TRUE(CWorldRegistry::Get().characters.empty());
  EnterGame("outpost");
  CSoldier* d2 = Named("soldier_d");
  ASSERT_NE(d2, nullptr);
  EXPECT_EQ(d2->Aider(), nullptr);
  EXPECT_FALSE(d2->HasCarryLink());
  Frames(5);
  ReturnToShell();
  Quit();
}

// The carrier's clip poses the carried body: a carrier playing a clip of the
// carry body map places the body at its own point facing back along its
// heading, snaps it carried (fading in from the bones it had) and samples
// each bone from the body clip at the carrier's fraction; a carrier clip
// that neither map holds leaves the body no longer carried.
TEST_F(SoldierWorldSampleTest, TheCarriersClipPosesTheCarriedBodyFromTheBodyClip) {
  StartUp();
  EnterGame("outpost");
  CSoldier* a = Named("soldier_a");
  CSoldier* d = Named("soldier_d");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(d, nullptr);
  ASSERT_TRUE(ExecuteConsoleCommand("Char.Wound 2 soldier_d"));
  Frames(3);
  ASSERT_TRUE(ExecuteConsoleCommand("Char.Carry soldier_a soldier_d"));
  ASSERT_EQ(a->CarriedSoldier(), d);
  const ClipHandle carrierClip = a->FindClip(CrcString(0, "sld1_carryKnl_idle"));
  const ClipHandle bodyClip = d->FindClip(CrcString(0, "sld1_carryKnl_idle_body"));
  ASSERT_FALSE(carrierClip.IsNull());
  ASSERT_FALSE(bodyClip.IsNull());
  ASSERT_EQ(soldier_graph::CarryBodyClip(carrierClip.track->id).track, bodyClip.track);
  // Not carried before the carrier plays a carry clip (its idle is in
  // neither map).
  Frames(1);
  EXPECT_FALSE(d->IsBeingCarried());

  a->ClearAnimationQueue();
  a->QueueAnimation(anim_kind::kIdle, a->Pose(), 0.0f, 0.0f, carrierClip, 0.0f, 1.0f, 1.0f, ClipHandle{});
  Frames(1);
  ASSERT_NE(a->QueueHead(), nullptr);
  ASSERT_EQ(a->QueueHead()->clip, carrierClip.track);
  EXPECT_TRUE(d->IsBeingCarried());
  // Snapped: the pose fades in from the snapshot over a quarter second.
  EXPECT_GT(d->SnapshotBlendTime(), 0.0f);
  EXPECT_LT(d->SnapshotBlendTime(), 0.25f);
  Frames(20);
  ASSERT_EQ(a->QueueHead()->clip, carrierClip.track);
  EXPECT_TRUE(d->IsBeingCarried());
  EXPECT_GE(d->SnapshotBlendTime(), 0.25f);
  EXPECT_FLOAT_EQ(d->Position().x, a->Position().x);
  EXPECT_FLOAT_EQ(d->Position().y, a->Position().y);
  EXPECT_FLOAT_EQ(d->Position().z, a->Position().z);
  EXPECT_FLOAT_EQ(d->Heading(), -a->Heading());
  EXPECT_FLOAT_EQ(d->Local().m[12], a->Position().x);
  EXPECT_FLOAT_EQ(d->Local().m[14], a->Position().z);
  // Each bone from the body clip at the carrier's fraction, not from the
  // carrier's own clip.
  const float f = a->QueueHead()->time / a->QueueHead()->length;
  CAnimPageCache::Get().MapBlock(const_cast<TrackRt*>(bodyClip.track));
  CAnimPageCache::Get().MapBlock(const_cast<TrackRt*>(carrierClip.track));
  for (const char* name : {"sld1_ct_thorA", "sld1_ct_cervB"}) {
    const int32_t i = d->FindBone(CrcString(0, name));
    ASSERT_GT(i, 0) << name;
    const AnimBone& rest = d->GetAnimSet()->bones[i];
    const Quaternion want =
        AnimTrack::SampleRotation(AnimTrack::GetChannel(bodyClip.track, i), f, rest.rest_rotation);
    const Quaternion own =
        AnimTrack::SampleRotation(AnimTrack::GetChannel(carrierClip.track, i), f, rest.rest_rotation);
    const Quaternion got = d->BoneRotations()[i];
    const float dot = want.x * got.x + want.y * got.y + want.z * got.z + want.w * got.w;
    EXPECT_NEAR(std::fabs(dot), 1.0f, 1e-4f) << name;
    const float ownDot = own.x * got.x + own.y * got.y + own.z * got.z + own.w * got.w;
    EXPECT_LT(std::fabs(ownDot), 0.999f) << name;
  }
  // The bone nodes took the pose (the neck has no ragdoll body of its own,
  // so the limp bodies do not write it back).
  {
    const int32_t i = d->FindBone(CrcString(0, "sld1_ct_cervB"));
    const Quaternion got = d->BoneRotations()[i];
    Quaternion node;
    QuaternionFromMatrix(&node, &d->BoneNode(i)->Local());
    EXPECT_NEAR(std::fabs(node.x * got.x + node.y * got.y + node.z * got.z + node.w * got.w), 1.0f, 1e-4f);
  }

  // A carrier clip in neither map: the body is no longer carried.
  a->ClearAnimationQueue();
  a->QueueAnimation(anim_kind::kIdle, 2, 0.0f, 0.0f, a->FindClip(CrcString(0, "sld1_std_idle0")), 0.0f, 1.0f,
                    1.0f, ClipHandle{});
  Frames(1);
  EXPECT_FALSE(d->IsBeingCarried());
  EXPECT_EQ(a->CarriedSoldier(), d);
  ReturnToShell();
  Quit();
}

// The orders' names for the carry are the same operations.
TEST_F(SoldierWorldSampleTest, TheOrdersAttachAndDetachFromDraggerAreTheCarry) {
  StartUp();
  EnterGame("outpost");
  CSoldier* a = Named("soldier_a");
  CSoldier* d = Named("soldier_d");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(d, nullptr);
  d->AttachToDragger(a->AISoldierOfUnit()->core);
  EXPECT_EQ(d->Aider(), a);
  EXPECT_EQ(d->WoundedPhase(), CSoldier::kPhaseCarried);
  d->DetachFromDragger();
  EXPECT_EQ(d->Aider(), nullptr);
  EXPECT_EQ(d->WoundedPhase(), CSoldier::kPhaseComingToRest);
  // Nobody to carry: no link, the carried phase all the same.
  d->AttachToDragger(nullptr);
  EXPECT_FALSE(d->HasCarryLink());
  EXPECT_EQ(d->WoundedPhase(), CSoldier::kPhaseCarried);
  d->DetachFromDragger();
  ReturnToShell();
  Quit();
}

}  // namespace

namespace {

// Scene requests: an idle pose's name walks into that pose (with the flag
// the queue is emptied first, without it the walk is appended); a request
// while walking, for a missing clip, or for a clip the scene has no event for
// is refused.
TEST_F(SoldierWorldSampleTest, ASceneRequestWalksIntoANamedPoseAndRefusesWhatItCannotPlay) {
  StartUp();
  EnterGame("outpost");
  CSoldier* b = Named("soldier_b");
  ASSERT_NE(b, nullptr);
  b->AISoldierOfUnit()->flag_a &= ~uint32_t{kSoldierSettleAllowed | kSoldierIdleAllowed};
  Frames(5);
  ASSERT_EQ(b->Pose(), 0);
  const uint32_t kneel = CrcStringConst("IDLE_KNL");
  ASSERT_EQ(CSoldier::FindPoseByName(kneel), 2);
  const CAnimCommand* front = b->QueueHead();
  ASSERT_NE(front, nullptr);
  // Without the flag: the walk is appended behind what plays.
  EXPECT_TRUE(b->PlayCinematicSequence(kneel, nullptr, nullptr, 1.0f, false));
  EXPECT_EQ(b->QueueHead(), front);
  ASSERT_NE(b->QueueTail(), nullptr);
  EXPECT_EQ(b->QueueTail()->kind, anim_kind::kIdle);
  EXPECT_EQ(b->QueueTail()->id, 2);
  EXPECT_EQ(b->Pose(), 2);
  Frames(60);
  // With the flag: the queue starts again from the request.
  EXPECT_TRUE(b->PlayCinematicSequence(CrcStringConst("IDLE_STD"), nullptr, nullptr, 1.0f, true));
  ASSERT_NE(b->QueueHead(), nullptr);
  EXPECT_EQ(b->QueueHead(), b->QueueTail());
  EXPECT_EQ(b->QueueHead()->kind, anim_kind::kIdle);
  EXPECT_EQ(b->QueueHead()->id, 0);
  EXPECT_EQ(b->Pose(), 0);
  // A clip of the set without a scene event, and a clip nobody has.
  float length = -1.0f;
  EXPECT_FALSE(b->PlayCinematicSequence(CrcStringConst("sld1_knl_toss3"), nullptr, &length, 1.5f, false));
  EXPECT_GT(length, 0.0f);
  EXPECT_FALSE(b->PlayCinematicSequence(CrcStringConst("no_such_clip"), nullptr, nullptr, 1.0f, false));
  EXPECT_FALSE(b->PlaySceneClip(b->FindClip(CrcStringConst("sld1_knl_toss3")), nullptr, false));
  // While walking: refused, the queue untouched.
  const SoldierPathPoint path[2] = {{b->GetPosition().x, b->GetPosition().y, b->GetPosition().z},
                                    {b->GetPosition().x + 6.0f, b->GetPosition().y, b->GetPosition().z}};
  ASSERT_TRUE(b->SetPath(path, 2, 1, 0, Vector3{1.0f, 0.0f, 0.0f}, false));
  for (int i = 0; i < 60 && !IsLocomotionKind(b->QueueHead()->kind); ++i) Frame();
  ASSERT_TRUE(IsLocomotionKind(b->QueueHead()->kind));
  const CAnimCommand* walking = b->QueueHead();
  const CAnimCommand* tail = b->QueueTail();
  EXPECT_FALSE(b->PlayCinematicSequence(kneel, nullptr, nullptr, 1.0f, true));
  EXPECT_EQ(b->QueueHead(), walking);
  EXPECT_EQ(b->QueueTail(), tail);
  ReturnToShell();
  Quit();
}

}  // namespace

namespace {

// A weapon part taken into a hand stays where it stands under the hand and
// goes back under the weapon with its former matrix; a second take replaces
// it only after the first went back; the idle loop's frame gives parts back.
TEST_F(SoldierWorldSampleTest, AWeaponPartTakenIntoAHandStaysPutAndGoesBackToTheWeapon) {
  StartUp();
  EnterGame("outpost");
  CSoldier* gunner = nullptr;
  for (CHuman* h : CWorldRegistry::Get().characters) {
    auto* s = h->IsType(kTypeCSoldier) ? static_cast<CSoldier*>(h) : nullptr;
    if (s != nullptr && s->Weapon() != nullptr && s->Weapon()->FindInSubtree(CrcStringConst("muzzle")) != nullptr)
      gunner = s;
  }
  ASSERT_NE(gunner, nullptr);
  Frames(3);
  VornObject* muzzle = gunner->Weapon()->FindInSubtree(CrcStringConst("muzzle"));
  ASSERT_NE(muzzle, nullptr);
  VornBaseNode* parent = muzzle->Parent();
  ASSERT_NE(parent, nullptr);
  Matrix44 saved;
  Mat4Copy(&saved, &muzzle->Local());
  const Matrix44 before = muzzle->ComputeWorldMatrix();
  // Releasing an empty hand does nothing.
  gunner->OnAnimationEvent(0x36BC4584u, 0);
  EXPECT_EQ(muzzle->Parent(), parent);
  gunner->SetEventsOff(false);
  gunner->OnAnimationEvent(0x384D8228u, CrcStringConst("muzzle"));
  ASSERT_EQ(gunner->HandPropNode(CSoldier::kLeftHand), muzzle);
  EXPECT_NE(muzzle->Parent(), parent);
  const Matrix44 held = muzzle->ComputeWorldMatrix();
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(held.At(r, c), before.At(r, c), 1e-4f) << r << "," << c;
  // The same part into the same hand again: back first, then taken again.
  gunner->OnAnimationEvent(0x384D8228u, CrcStringConst("muzzle"));
  EXPECT_EQ(gunner->HandPropNode(CSoldier::kLeftHand), muzzle);
  gunner->OnAnimationEvent(0x8F5B37C6u, 0);
  EXPECT_EQ(gunner->HandPropNode(CSoldier::kLeftHand), nullptr);
  EXPECT_EQ(muzzle->Parent(), parent);
  for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(muzzle->Local().m[i], saved.m[i]);
  // Into the right hand; the next idle-loop frame gives it back.
  gunner->OnAnimationEvent(0x837076FFu, CrcStringConst("muzzle"));
  ASSERT_EQ(gunner->HandPropNode(CSoldier::kRightHand), muzzle);
  ASSERT_NE(gunner->QueueHead(), nullptr);
  ASSERT_EQ(gunner->QueueHead()->kind, anim_kind::kIdle);
  Frame();
  EXPECT_EQ(gunner->HandPropNode(CSoldier::kRightHand), nullptr);
  EXPECT_EQ(muzzle->Parent(), parent);
  // A part held when the soldier drops everything goes back first.
  gunner->OnAnimationEvent(0x837076FFu, CrcStringConst("muzzle"));
  gunner->DropAllHeld();
  EXPECT_EQ(gunner->HandPropNode(CSoldier::kRightHand), nullptr);
  ReturnToShell();
  Quit();
}

}  // namespace
