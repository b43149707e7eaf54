// The soldier clips' events that act on what the soldier holds, on the sample
// level "outpost": the weapon carried on the back and in the hand (and the
// slung weapon shown and hidden), a shot of the held launcher at a unit, the
// weapon let go into the world, the emplacement's gun manned and left, a
// door of the soldier's vehicle swung (the table's degrees as radians), the
// camera taken to the commanded soldier's hand and the head hidden for the
// followed soldier; and the carry, the weapon's carry and what the hands hold
// kept by a world snapshot.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "ai/ai_actor.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "app/level/sample_level_log_test.h"
#include "app/world_snapshot.h"
#include "characters/animation/anim_command.h"
#include "characters/human_head.h"
#include "characters/soldier.h"
#include "characters/soldier_event_hashes.h"
#include "cinematics/camera_system.h"
#include "core/debug/console.h"
#include "core/debug/stand_in.h"
#include "core/math/matrix_ops.h"
#include "core/serial/bit_buffer.h"
#include "core/serial/serializable.h"
#include "foundation/class_table.h"
#include "hud/hud_camera_control.h"
#include "hud/hud_controller.h"
#include "physics/vehicle.h"
#include "render/scene_node.h"
#include "sample_soldier_named.h"
#include "world/core.h"
#include "world/mounted_weapon.h"
#include "world/projectile.h"
#include "world/prop.h"
#include "world/weapon.h"
#include "world/weapon_record.h"
#include "world/world_services.h"

namespace {

class SoldierHeldObjectsTest : public SampleLevelLogTest {
 protected:
  static CSoldier* Named(const char* name) { return SampleSoldierNamed(name); }
  static Vector3 WorldPosition(VornObject* node) {
    const Matrix44& m = node->ComputeWorldMatrix();
    return Vector3{m.m[12], m.m[13], m.m[14]};
  }
  static bool Hidden(const VornObject* node) { return (node->flags & VornObject::kFlagHidden) != 0; }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  // The outpost's emplacement's gun, or null.
  static CMountedWeapon* EmplacementGun() {
    CProp* emplacement = CWorldRegistry::Get().FindObject(CrcStringConst("gun_emplacement"));
    return emplacement != nullptr ? emplacement->GetMountedWeapon() : nullptr;
  }
};

TEST_F(SoldierHeldObjectsTest, TheWeaponGoesOnTheBackAtItsSpinePointAndBackIntoTheHand) {
  StartUp();
  EnterGame("outpost");
  CSoldier* s = Named("soldier_c");
  ASSERT_NE(s, nullptr);
  CWeapon* w = s->Weapon();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(s->WeaponCarryMode(), CHuman::kWeaponInHand);
  EXPECT_EQ(w->Parent(), s->WeaponHandNode());
  // On the back: the weapon's "spine_null" meets the upper spine.
  s->OnAnimationEvent(kEventWeaponToBack.hash, 0);
  EXPECT_EQ(s->WeaponCarryMode(), CHuman::kWeaponOnBack);
  VornObject* spine = s->FindInSubtree(CrcStringConst("sld1_ct_thorA"));
  VornObject* point = w->FindInSubtree(CrcStringConst("spine_null"));
  ASSERT_NE(spine, nullptr);
  ASSERT_NE(point, nullptr);
  EXPECT_EQ(w->Parent(), spine);
  const Vector3 at = WorldPosition(point);
  const Vector3 bone = WorldPosition(spine);
  EXPECT_NEAR(at.x, bone.x, 1e-4f);
  EXPECT_NEAR(at.y, bone.y, 1e-4f);
  EXPECT_NEAR(at.z, bone.z, 1e-4f);
  // The slung weapon is hidden and shown.
  s->OnAnimationEvent(kEventHideSlungWeapon.hash, 0);
  EXPECT_TRUE(w->IsHidden());
  s->OnAnimationEvent(kEventShowSlungWeapon.hash, 0);
  EXPECT_FALSE(w->IsHidden());
  // Back in the hand; a weapon in the hand is not the slung one.
  s->OnAnimationEvent(kEventWeaponToHand.hash, 0);
  EXPECT_EQ(s->WeaponCarryMode(), CHuman::kWeaponInHand);
  EXPECT_EQ(w->Parent(), s->WeaponHandNode());
  s->OnAnimationEvent(kEventHideSlungWeapon.hash, 0);
  EXPECT_FALSE(w->IsHidden());
  // While the events are off nothing moves.
  s->SetEventsOff(true);
  s->OnAnimationEvent(kEventWeaponToBack.hash, 0);
  EXPECT_EQ(s->WeaponCarryMode(), CHuman::kWeaponInHand);
  s->SetEventsOff(false);
  EXPECT_GE(Logged("carries its weapon on the back"), 1u);
}

TEST_F(SoldierHeldObjectsTest, TheHeldLauncherFiresAtTheUnitOfAnIdAndIsLoadedAgainFirst) {
  StartUp();
  EnterGame("outpost");
  CSoldier* s = Named("soldier_b");
  CSoldier* target = Named("enemy_1");
  ASSERT_NE(s, nullptr);
  ASSERT_NE(target, nullptr);
  // A rocket launcher is given empty: the event loads it first.
  s->GiveWeapon(CrcStringConst("RPG7"));
  ASSERT_NE(s->Weapon(), nullptr);
  ASSERT_EQ(s->Weapon()->LoadedProjectile(), nullptr);
  CAIActor* actor = target->AISoldierOfUnit();
  ASSERT_NE(actor, nullptr);
  ASSERT_NE(actor->core, nullptr);
  const uint32_t id = CSerializable::GetId(actor->core);
  ASSERT_NE(id, 0u);
  s->OnAnimationEvent(kEventFireHeldWeapon.hash, id);
  EXPECT_EQ(s->Weapon()->LoadedProjectile(), nullptr);
  EXPECT_GE(Logged("fires its held weapon at"), 1u);
  EXPECT_EQ(Logged("(nothing loaded)"), 0u);
  // Empty again: loaded again before the next shot.
  s->OnAnimationEvent(kEventFireHeldWeapon.hash, id);
  EXPECT_GE(Logged("fires its held weapon at"), 2u);
  EXPECT_EQ(Logged("(nothing loaded)"), 0u);
  // An id that names nothing fires nothing.
  const size_t shots = Logged("fires its held weapon at");
  s->OnAnimationEvent(kEventFireHeldWeapon.hash, 0x7FFFFFu);
  EXPECT_EQ(Logged("fires its held weapon at"), shots);
  Frames(30);
}

TEST_F(SoldierHeldObjectsTest, AWeaponLetGoStaysWhereItIsInTheWorldUntilTheSoldierDropsIt) {
  StartUp();
  EnterGame("outpost");
  CSoldier* s = Named("bravo_1");
  ASSERT_NE(s, nullptr);
  CWeapon* w = s->Weapon();
  ASSERT_NE(w, nullptr);
  Frames(2);
  const Matrix44 before = w->ComputeWorldMatrix();
  s->OnAnimationEvent(kEventWeaponToWorld.hash, 0);
  EXPECT_TRUE(s->WeaponIsFree());
  EXPECT_EQ(w->Parent(), nullptr);
  const Matrix44& after = w->ComputeWorldMatrix();
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(after.m[i], before.m[i], 1e-5f) << i;
  // The soldier walks on; the weapon stays.
  Frames(20);
  for (int i = 12; i < 15; ++i) EXPECT_NEAR(w->ComputeWorldMatrix().m[i], before.m[i], 1e-5f);
  // Again does nothing; a drop takes it out of the world.
  s->OnAnimationEvent(kEventWeaponToWorld.hash, 0);
  s->DropAllHeld();
  EXPECT_FALSE(s->WeaponIsFree());
  EXPECT_EQ(s->Weapon(), nullptr);
  // Another let go, and the level goes with the weapon in the world.
  CSoldier* b = Named("bravo_2");
  ASSERT_NE(b, nullptr);
  b->OnAnimationEvent(kEventWeaponToWorld.hash, 0);
  EXPECT_TRUE(b->WeaponIsFree());
  ReturnToShell();
  EnterGame("outpost");
}

TEST_F(SoldierHeldObjectsTest, TheEmplacementsGunIsMannedAndLeftByTheClipsEvents) {
  StartUp();
  EnterGame("outpost");
  CSoldier* s = Named("soldier_a");
  ASSERT_NE(s, nullptr);
  CMountedWeapon* gun = EmplacementGun();
  ASSERT_NE(gun, nullptr);
  // Not in a vehicle: nothing.
  s->OnAnimationEvent(kEventManGun.hash, 0);
  EXPECT_EQ(s->MannedGun(), nullptr);
  s->SetVehicleNameHash(CrcStringConst("gun_emplacement"));
  s->OnAnimationEvent(kEventManGunHidingWeapon.hash, 0);
  ASSERT_EQ(s->MannedGun(), gun);
  CAISoldier* actor = s->AISoldierOfUnit();
  ASSERT_NE(actor, nullptr);
  EXPECT_EQ(gun->Gunner(), actor->core);
  EXPECT_TRUE(s->Weapon()->IsHidden());
  EXPECT_EQ(actor->actor_flags & kActorOnFoot, 0u);
  EXPECT_NE(actor->actor_flags & 0x40000u, 0u);
  const int32_t pose = gun->GetGunnerPose(0);
  if (pose >= 0) {
    EXPECT_TRUE(s->Pose() == pose || s->PendingPose() == pose);
  }
  Frames(10);
  // Leaving gives the gun up and the soldier's own weapon back.
  s->SetStateFlag1(true);
  s->OnAnimationEvent(kEventLeaveGun[1].hash, 0);
  EXPECT_EQ(s->MannedGun(), nullptr);
  EXPECT_EQ(gun->Gunner(), nullptr);
  EXPECT_FALSE(s->Weapon()->IsHidden());
  EXPECT_NE(actor->actor_flags & kActorOnFoot, 0u);
  EXPECT_EQ(actor->actor_flags & 0x40000u, 0u);
  EXPECT_FALSE(s->GetStateFlag1());
  // A gunner who goes limp lets the gun go.
  s->OnAnimationEvent(kEventManGun.hash, 0);
  ASSERT_EQ(s->MannedGun(), gun);
  s->StartSoldierRagdoll();
  EXPECT_EQ(gun->Gunner(), nullptr);
  EXPECT_EQ(s->MannedGun(), nullptr);
  EXPECT_GE(Logged("mans the gun of"), 2u);
}

TEST_F(SoldierHeldObjectsTest, TheGunTurnsItsGunnerByItsLocatorsTiltAndHeLeavesUpright) {
  StartUp();
  EnterGame("outpost");
  CSoldier* s = Named("soldier_a");
  ASSERT_NE(s, nullptr);
  CMountedWeapon* gun = EmplacementGun();
  ASSERT_NE(gun, nullptr);
  ASSERT_TRUE(s->OrientsSelf());
  s->SetVehicleNameHash(CrcStringConst("gun_emplacement"));
  s->OnAnimationEvent(kEventManGun.hash, 0);
  ASSERT_EQ(s->MannedGun(), gun);
  // Manning: the gun orients him.
  EXPECT_FALSE(s->OrientsSelf());
  // An upright locator gives no tilt: the orientation stays the identity.
  Frames(2);
  EXPECT_NEAR(std::fabs(s->Orientation().w), 1.0f, 1e-5f);
  // A locator pitched by 0.3 about its right axis tilts the gunner by as
  // much: his root's up axis leans with it.
  ASSERT_NE(gun->gunnerPositionNode, nullptr);
  Matrix44 pitch;
  pitch.RotationA(0.3f);
  Matrix44 tilted;
  MatrixMultiply(&tilted, &pitch, &gun->gunnerPositionNode->world);
  gun->gunnerPositionNode->world = tilted;
  gun->UpdateGunner();
  EXPECT_NEAR(std::fabs(s->Orientation().w), std::cos(0.15f), 1e-4f);
  EXPECT_LT(s->Local().m[5], 0.999f);
  // Leaving: he orients himself again, upright.
  s->OnAnimationEvent(kEventLeaveGun[1].hash, 0);
  EXPECT_EQ(gun->Gunner(), nullptr);
  EXPECT_TRUE(s->OrientsSelf());
  EXPECT_FLOAT_EQ(s->Orientation().w, 1.0f);
  s->SetPositionAndHeading(s->Position());
  EXPECT_FLOAT_EQ(s->Local().m[5], 1.0f);
}

TEST_F(SoldierHeldObjectsTest, TheGunnerOfAVehiclesGunRidesTheVehicleUntilHeLeavesIt) {
  StartUp();
  EnterGame("outpost");
  CSoldier* s = Named("soldier_c");
  ASSERT_NE(s, nullptr);
  CMountedWeapon* gun = EmplacementGun();
  ASSERT_NE(gun, nullptr);
  CGameObject* found = CWorldRegistry::Get().FindVehicle(CrcStringConst("jeep"));
  ASSERT_NE(found, nullptr);
  ASSERT_TRUE(found->IsType(kTypeCVehicle));
  auto* jeep = static_cast<CVehicle*>(found);
  // The sample jeep carries no gun: it is given the emplacement's here.
  ASSERT_EQ(jeep->MountedWeapon(0), nullptr);
  jeep->SetMountedWeapon(gun);
  CAISoldier* actor = s->AISoldierOfUnit();
  ASSERT_NE(actor, nullptr);
  s->SetVehicleNameHash(CrcStringConst("jeep"));
  s->SetStateFlag1(true);
  s->OnAnimationEvent(kEventManGun.hash, 0);
  ASSERT_EQ(s->MannedGun(), gun);
  EXPECT_TRUE(jeep->HasPassenger(s));
  EXPECT_EQ(actor->linked_object, jeep);
  EXPECT_EQ(actor->vehicle_value, -1.5f);
  EXPECT_EQ(actor->actor_flags & kActorOnFoot, 0u);
  EXPECT_FALSE(s->GetStateFlag1());
  s->OnAnimationEvent(kEventLeaveGun[0].hash, 0);
  EXPECT_EQ(s->MannedGun(), nullptr);
  EXPECT_FALSE(jeep->HasPassenger(s));
  EXPECT_EQ(actor->linked_object, nullptr);
  EXPECT_EQ(actor->vehicle_value, 0.0f);
  EXPECT_NE(actor->actor_flags & kActorOnFoot, 0u);
  // A soldier out of action does not board.
  s->StartSoldierRagdoll();
  actor->SetHealthState(4, nullptr, false, 7);
  EXPECT_FALSE(jeep->AddPassenger(s));
  EXPECT_FALSE(jeep->HasPassenger(s));
  jeep->SetMountedWeapon(nullptr);
}

TEST_F(SoldierHeldObjectsTest, ADoorEventSwingsTheVehiclesDoorByTheTablesAngleInRadians) {
  StartUp();
  EnterGame("outpost");
  CSoldier* s = Named("soldier_b");
  ASSERT_NE(s, nullptr);
  CProp* shed = CWorldRegistry::Get().FindObject(CrcStringConst("shed"));
  ASSERT_NE(shed, nullptr);
  // Outside any vehicle a door event does nothing.
  s->OnAnimationEvent(kDoorEvents[0].hash, 0);
  EXPECT_EQ(shed->Swings().Count(), 0);
  s->SetVehicleNameHash(CrcStringConst("shed"));
  // A door the vehicle lacks does nothing either.
  s->OnAnimationEvent(kDoorEvents[2].hash, 0);
  EXPECT_EQ(shed->Swings().Count(), 0);
  // "RB_Door_Locator" by 45 degrees at 1.57.
  s->OnAnimationEvent(kDoorEvents[0].hash, 0);
  ASSERT_EQ(shed->Swings().Count(), 1);
  const CPartSwing& swing = shed->Swings().Head()->value;
  EXPECT_EQ(swing.node, shed->FindInSubtree(CrcStringConst("RB_Door_Locator")));
  EXPECT_NEAR(swing.angle, 0.7853982f, 1e-6f);
  EXPECT_FLOAT_EQ(swing.rate, 1.57f);
  // The door still swings: a second event does not start another.
  s->OnAnimationEvent(kDoorEvents[1].hash, 0);
  EXPECT_EQ(shed->Swings().Count(), 1);
  EXPECT_GE(Logged("opens door"), 1u);
}

TEST_F(SoldierHeldObjectsTest, TheCameraGoesToTheCommandedSoldiersHandAndTheFollowedSoldierHidesItsHead) {
  StartUp();
  EnterGame("outpost");
  CCameraSystem& system = CCameraSystem::Get();
  CCore* core = HUDCommandedCore();
  ASSERT_NE(core, nullptr);
  ASSERT_NE(core->GetHuman(), nullptr);
  ASSERT_TRUE(core->GetHuman()->IsType(kTypeCSoldier));
  auto* own = static_cast<CSoldier*>(core->GetHuman());
  CSoldier* enemy = Named("enemy_1");
  ASSERT_NE(enemy, nullptr);
  EXPECT_TRUE(own->BelongsToLocalPlayer());
  EXPECT_FALSE(enemy->BelongsToLocalPlayer());
  Frames(2);
  // A grab bone on the wrist, as a full skeleton has one.
  VornObject* wrist = own->FindInSubtree(CrcStringConst("sld1_ct_rt_wrist_eff"));
  ASSERT_NE(wrist, nullptr);
  VornObject* grab = VornNew<VornObject>(CrcStringConst("Right_Grab_Bone"));
  grab->AttachTo(wrist);
  grab->Release();
  Frames(1);
  // Not the enemy's clip, nor while the HUD is hidden.
  enemy->OnAnimationEvent(kEventCameraToHand.hash, 0);
  EXPECT_NE(system.slots[1], CCameraSystem::kBone);
  CHUDController::Get().flag_word |= CHUDController::kHUDHidden;
  own->OnAnimationEvent(kEventCameraToHand.hash, 0);
  EXPECT_NE(system.slots[1], CCameraSystem::kBone);
  CHUDController::Get().flag_word &= ~CHUDController::kHUDHidden;
  own->OnAnimationEvent(kEventCameraToHand.hash, 0);
  EXPECT_EQ(system.slots[1], CCameraSystem::kBone);
  EXPECT_EQ(system.bone.source, &grab->world);
  // The head: only the followed soldier's. Following no one, nobody's.
  CHUDController& hud = CHUDController::Get();
  ASSERT_EQ(hud.FollowedUnit(), nullptr);
  own->OnAnimationEvent(kEventHideHead.hash, 0);
  EXPECT_FALSE(own->HeadHidden());
  // Control passes to another soldier; the HUD follows the team's leader
  // when he takes the report.
  CSoldier* other = Named("soldier_b");
  ASSERT_NE(other, nullptr);
  ASSERT_NE(other->AISoldierOfUnit(), nullptr);
  hud.SetControlledUnit(other->AISoldierOfUnit()->core, 0, false, false, true);
  hud.TakeLeaderForReport();
  const CCore* followed = hud.FollowedUnit();
  ASSERT_NE(followed, nullptr) << LogText();
  ASSERT_NE(followed->GetHuman(), nullptr);
  auto* watched = static_cast<CSoldier*>(followed->GetHuman());
  enemy->OnAnimationEvent(kEventHideHead.hash, 0);
  EXPECT_FALSE(enemy->HeadHidden());
  watched->OnAnimationEvent(kEventHideHead.hash, 0);
  EXPECT_TRUE(watched->HeadHidden());
  ASSERT_NE(watched->Head(), nullptr);
  EXPECT_TRUE(Hidden(watched->Head()));
}

TEST_F(SoldierHeldObjectsTest, ASnapshotKeepsTheCarryTheWeaponsCarryAndWhatTheHandsHold) {
  StartUp();
  EnterGame("outpost");
  CSoldier* aider = Named("soldier_a");
  CSoldier* wounded = Named("soldier_b");
  CSoldier* thrower = Named("bravo_1");
  CSoldier* slung = Named("bravo_2");
  ASSERT_NE(aider, nullptr);
  ASSERT_NE(wounded, nullptr);
  ASSERT_NE(thrower, nullptr);
  ASSERT_NE(slung, nullptr);
  ASSERT_TRUE(ExecuteConsoleCommand("Char.Carry soldier_a soldier_b"));
  ASSERT_EQ(wounded->Aider(), aider);
  ASSERT_TRUE(wounded->HasCarryLink());
  slung->OnAnimationEvent(kEventWeaponToBack.hash, 0);
  Frames(3);
  ASSERT_TRUE(wounded->HasCarryLink());
  // A grenade in the left hand, a weapon part in the right.
  ASSERT_NE(thrower->Weapon(), nullptr);
  VornObject* part = nullptr;
  for (VornBaseNode* child = thrower->Weapon()->FirstChild(); child != nullptr; child = child->NextSibling()) {
    if (auto* node = dynamic_cast<VornObject*>(child); node != nullptr && node->NameHash() != 0) {
      part = node;
      break;
    }
  }
  ASSERT_NE(part, nullptr);
  const uint32_t partHash = part->NameHash();
  thrower->OnAnimationEvent(kEventPartToRightHand.hash, partHash);
  ASSERT_EQ(thrower->HandPropNode(CSoldier::kRightHand), part);
  thrower->OnAnimationEvent(kEventTakeGrenade[0].hash, 1);
  ASSERT_NE(thrower->ProjectileInHand(), nullptr);
  const Matrix44 partLocal = part->Local();

  std::vector<uint8_t> bytes(512 * 1024);
  CBitBuffer snapshot(bytes.data(), bytes.size(), false);
  ASSERT_TRUE(SaveWorldSnapshot(snapshot, CClassTable::Get()));
  ReturnToShell();
  EnterGame("outpost");
  ASSERT_TRUE(snapshot.SetPosition(0));
  ASSERT_TRUE(LoadWorldSnapshot(snapshot, CClassTable::Get())) << LogText();

  aider = Named("soldier_a");
  wounded = Named("soldier_b");
  thrower = Named("bravo_1");
  slung = Named("bravo_2");
  ASSERT_NE(aider, nullptr);
  ASSERT_NE(wounded, nullptr);
  ASSERT_NE(thrower, nullptr);
  ASSERT_NE(slung, nullptr);
  // The carry, both ways, with its link made again.
  EXPECT_EQ(wounded->Aider(), aider);
  EXPECT_EQ(aider->CarriedSoldier(), wounded);
  EXPECT_TRUE(aider->IsCarrying());
  EXPECT_TRUE(wounded->HasCarryLink());
  EXPECT_EQ(wounded->WoundedPhase(), CSoldier::kPhaseCarried);
  // The weapon on the back.
  EXPECT_EQ(slung->WeaponCarryMode(), CHuman::kWeaponOnBack);
  EXPECT_EQ(slung->Weapon()->Parent(), slung->FindInSubtree(CrcStringConst("sld1_ct_thorA")));
  // The part in the right hand with its matrix there (read before the
  // frame gives it back), and back to the weapon when the hand lets go.
  VornObject* held = thrower->HandPropNode(CSoldier::kRightHand);
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(held->NameHash(), partHash);
  for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(held->Local().m[i], partLocal.m[i]) << i;
  thrower->ReleaseRightHandProp();
  EXPECT_EQ(thrower->Weapon()->FindInSubtree(partHash), held);
  // The grenade in hand, when the projectiles came with the snapshot.
  if (CProjectile* grenade = thrower->ProjectileInHand()) {
    thrower->OnAnimationEvent(kEventGrenadeToss.hash, 0);
    EXPECT_EQ(thrower->ProjectileInHand(), nullptr);
    (void)grenade;
  }
  Frames(10);
  // The level goes with the carry, the link and the parts held.
  ReturnToShell();
  EnterGame("outpost");
}

}  // namespace

namespace {

// Every row of the soldier's table is taken by the soldier; the human's
// handler hears only the events the table lacks. The map-marker rows go to
// the team's order marker: the clear row takes the team's order away.
TEST_F(SoldierHeldObjectsTest, TheSoldiersRowsStayWithTheSoldierAndOthersReachTheHuman) {
  StartUp();
  EnterGame("outpost");
  CSoldier* s = Named("bravo_1");
  ASSERT_NE(s, nullptr);
  const uint32_t rows[] = {kEventFireHeldWeapon.hash,    kEventHideSlungWeapon.hash,  kEventShowSlungWeapon.hash,
                           kEventManGun.hash,            kEventLeaveGun[0].hash,      kEventLeftHandOnDrawer.hash,
                           kEventCameraToHand.hash,      kEventHideHead.hash,         kEventClearOrderMarker.hash,
                           kEventRefreshOrderMarker.hash, kDoorEvents[9].hash,        kEventsIgnored[2].hash,
                           kEventDragGrab.hash,          kEventDragRelease.hash,      kEventStairStrike[0].hash,
                           kEventStairStrike[3].hash};
  CAIActor* actor = s->GetAIActor();
  auto* soldier = actor != nullptr ? static_cast<CAISoldier*>(actor->AsSoldier()) : nullptr;
  ASSERT_NE(soldier, nullptr);
  CAITeam* team = soldier->GetTeam();
  ASSERT_NE(team, nullptr);
  team->SetCurrentOrder(AITeamOrder::kMove, s->GetPosition());
  ASSERT_TRUE(team->HasCurrentOrder());
  const uint32_t seen = s->EventsSeen();
  for (uint32_t hash : rows) s->OnAnimationEvent(hash, 0);
  EXPECT_EQ(s->EventsSeen(), seen);
  EXPECT_FALSE(team->HasCurrentOrder());
  const std::vector<std::string>& noted = StandInsNoted();
  EXPECT_EQ(std::find(noted.begin(), noted.end(), "ClearTeamOrderMarker"), noted.end());
  EXPECT_EQ(std::find(noted.begin(), noted.end(), "RefreshTeamOrderMarker"), noted.end());
  // An event the table does not hold: the human hears it.
  s->OnAnimationEvent(0x12345678u, 7);
  EXPECT_EQ(s->EventsSeen(), seen + 1);
}

}  // namespace

namespace {

// While the left hand holds a part and follows the weapon, each frame puts
// the left grab bone on the weapon's second axis, level with where the bone
// was.
TEST_F(SoldierHeldObjectsTest, TheLeftGrabBoneIsLevelledOnTheWeaponWhileItFollowsIt) {
  StartUp();
  EnterGame("outpost");
  CSoldier* s = Named("soldier_d");
  ASSERT_NE(s, nullptr);
  CWeapon* w = s->Weapon();
  ASSERT_NE(w, nullptr);
  // An action at the front, so that no idle loop gives the part back.
  const Vector3 facing{0.0f, 0.0f, 1.0f};
  ASSERT_TRUE(s->PlayRecover(2, s->Position(), facing));
  VornObject* part = nullptr;
  for (VornBaseNode* child = w->FirstChild(); child != nullptr; child = child->NextSibling()) {
    if (auto* node = dynamic_cast<VornObject*>(child); node != nullptr && node->NameHash() != 0) {
      part = node;
      break;
    }
  }
  ASSERT_NE(part, nullptr);
  s->OnAnimationEvent(kEventPartToLeftHand.hash, part->NameHash());
  ASSERT_NE(s->HandPropNode(CSoldier::kLeftHand), nullptr);
  s->OnAnimationEvent(kEventLeftHandOnWeapon.hash, 0);
  ASSERT_TRUE(s->LeftGrabFollowsWeapon());
  Frame();
  ASSERT_EQ(s->QueueHead()->kind, anim_kind::kAction);
  VornObject* grab = part->Parent() != nullptr ? dynamic_cast<VornObject*>(part->Parent()) : nullptr;
  ASSERT_NE(grab, nullptr);
  // The bone's offset from the weapon runs along the weapon's second axis.
  const Matrix44& m = w->ComputeWorldMatrix();
  const Vector3 at = WorldPosition(grab);
  const Vector3 d{at.x - m.m[12], at.y - m.m[13], at.z - m.m[14]};
  const Vector3 axis{m.m[4], m.m[5], m.m[6]};
  const Vector3 cross{d.y * axis.z - d.z * axis.y, d.z * axis.x - d.x * axis.z, d.x * axis.y - d.y * axis.x};
  EXPECT_NEAR(cross.x, 0.0f, 1e-3f);
  EXPECT_NEAR(cross.y, 0.0f, 1e-3f);
  EXPECT_NEAR(cross.z, 0.0f, 1e-3f);
  // The bone takes the weapon's rotation.
  const Matrix44& g = grab->ComputeWorldMatrix();
  for (int i = 0; i < 11; ++i) {
    if (i % 4 == 3) continue;
    EXPECT_NEAR(g.m[i], m.m[i], 1e-3f) << i;
  }
}

}  // namespace
