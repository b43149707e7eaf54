// The vehicle's turret: the targets a direction gives, the turn at its rates
// with the gun levelled before a wide turn, and the world heading kept while
// the hull turns under it.
#include <gtest/gtest.h>

#include <cmath>

#include "core/math/matrix_ops.h"
#include "core/serial/bit_buffer.h"
#include "core/text/crc_string.h"
#include "effects/particles/particle_effect_manager.h"
#include "physics/vehicle.h"
#include "physics/vehicle_weapon_reload.h"
#include "render/scene_node.h"
#include "world/mounted_weapon.h"
#include "world/projectile.h"
#include "world/world_services.h"

namespace {

class VehicleTurret : public ::testing::Test {
 protected:
  void SetUp() override {
    g_vehicleWeaponTuning = VehicleWeaponTuning{};
    vehicle_ = new CVehicle;
    turret_ = new VornObject(CrcStringConst("Turret"));
    turret_->AttachTo(vehicle_);
    turret_->Release();  // the vehicle holds it
    gun_ = new VornObject(CrcStringConst("BMP_Cannon"));
    gun_->AttachTo(turret_);
    gun_->Release();
    Mat4Copy(&vehicle_->Local(), Mat4Identity());
    Mat4Copy(&turret_->Local(), Mat4Identity());
    Mat4Copy(&gun_->Local(), Mat4Identity());
    vehicle_->UpdateWorldMatrix(true);
    vehicle_->turret_node = turret_;
    vehicle_->gun_node = gun_;
    vehicle_->yaw_rate = 1.0f;
    vehicle_->elevation_rate = 1.0f / 3.0f;
    vehicle_->vehicle_flags |= CVehicle::kFlagTurretAtRest;
  }
  void TearDown() override { vehicle_->Release(); }
  void TurnHull(float yaw) {
    Mat4FromYaw(&vehicle_->Local(), yaw);
    vehicle_->UpdateWorldMatrix(true);
  }

  CVehicle* vehicle_ = nullptr;
  VornObject* turret_ = nullptr;
  VornObject* gun_ = nullptr;
};

TEST_F(VehicleTurret, AimTurretGivesTheYawAndElevationOfTheDirection) {
  struct Case {
    Vector3 direction;
    float yaw, elevation;
  } cases[] = {
      {{1.0f, 0.0f, 0.0f}, 0.0f, 0.0f},
      {{0.0f, 0.0f, -1.0f}, 1.5707964f, 0.0f},
      {{-1.0f, 0.0f, 0.0f}, 3.1415927f, 0.0f},
      {{0.0f, 0.0f, 3.0f}, 4.712389f, 0.0f},
      // Not of unit length: normalised before the elevation.
      {{2.0f, 2.0f, 0.0f}, 0.0f, 0.7853982f},
      {{3.0f, -3.0f, 0.0f}, 0.0f, -0.7853982f},
      {{0.0f, 5.0f, 0.0f}, 0.0f, 1.5707964f},
  };
  for (const Case& c : cases) {
    vehicle_->AimTurret(c.direction);
    EXPECT_NEAR(vehicle_->target_yaw, c.yaw, 1e-5f) << c.direction.x << " " << c.direction.y << " " << c.direction.z;
    EXPECT_NEAR(vehicle_->target_elevation, c.elevation, 1e-5f) << c.direction.x << " " << c.direction.y;
  }
  EXPECT_EQ(vehicle_->vehicle_flags & CVehicle::kFlagTurretAtRest, 0u);
  // A null direction changes nothing.
  vehicle_->AimTurret({0.0f, 0.0f, 0.0f});
  EXPECT_NEAR(vehicle_->target_elevation, 1.5707964f, 1e-5f);
}

TEST_F(VehicleTurret, TheTurretTurnsAtItsRateAndRaisesTheGunOnTarget) {
  vehicle_->AimTurret({std::cos(1.0f), 0.3f, -std::sin(1.0f)});
  const float elevation = vehicle_->target_elevation;
  EXPECT_TRUE(vehicle_->IsTurretTurning());
  EXPECT_FALSE(vehicle_->IsTurretOnTarget());
  vehicle_->UpdateTurret(0.1f);
  EXPECT_NEAR(vehicle_->turret_yaw, 0.1f, 1e-5f);
  EXPECT_EQ(vehicle_->gun_elevation, 0.0f) << "the gun waits until the turret is near its heading";
  for (int i = 0; i < 9; ++i) vehicle_->UpdateTurret(0.1f);
  EXPECT_NEAR(vehicle_->turret_yaw, 1.0f, 1e-4f);
  EXPECT_FALSE(vehicle_->IsTurretOnTarget()) << "the gun is not raised yet";
  for (int i = 0; i < 40 && vehicle_->gun_elevation != elevation; ++i) vehicle_->UpdateTurret(0.1f);
  EXPECT_EQ(vehicle_->gun_elevation, elevation);
  EXPECT_TRUE(vehicle_->IsTurretOnTarget());
  // The turret's world heading is the yaw; the gun is raised about z.
  EXPECT_NEAR(turret_->world.At(0, 0), std::cos(1.0f), 1e-5f);
  EXPECT_NEAR(turret_->world.At(0, 2), -std::sin(1.0f), 1e-5f);
  EXPECT_NEAR(gun_->Local().At(0, 1), std::sin(elevation), 1e-5f);
  // The hull turns under it: the turret keeps its world heading.
  TurnHull(0.6f);
  vehicle_->UpdateTurret(0.1f);
  EXPECT_NEAR(turret_->world.At(0, 0), std::cos(1.0f), 1e-5f);
  EXPECT_NEAR(turret_->world.At(0, 2), -std::sin(1.0f), 1e-5f);
}

TEST_F(VehicleTurret, AnElevatedGunComesLevelBeforeAWideTurn) {
  vehicle_->AimTurret({1.0f, 0.0f, 0.0f});
  vehicle_->gun_elevation = 0.2f;
  vehicle_->AimTurret({-1.0f, 0.0f, 0.0f});
  vehicle_->UpdateTurret(0.1f);
  EXPECT_EQ(vehicle_->turret_yaw, 0.0f);
  EXPECT_NEAR(vehicle_->gun_elevation, 0.2f - 0.1f / 3.0f, 1e-5f);
  int updates = 1;
  while (vehicle_->gun_elevation != 0.0f && updates < 20) {
    EXPECT_EQ(vehicle_->turret_yaw, 0.0f);
    vehicle_->UpdateTurret(0.1f);
    ++updates;
  }
  EXPECT_GE(updates, 6);
  EXPECT_LE(updates, 7);
  vehicle_->UpdateTurret(0.1f);
  EXPECT_NEAR(vehicle_->turret_yaw, 0.1f, 1e-5f) << "then it turns";
}

TEST_F(VehicleTurret, CentringReturnsTheTurretToRestAlongTheHull) {
  TurnHull(0.5f);
  vehicle_->AimTurret({1.0f, 0.0f, 0.0f});
  EXPECT_NEAR(vehicle_->turret_yaw, 0.5f, 1e-5f) << "it leaves rest along the hull";
  for (int i = 0; i < 10; ++i) vehicle_->UpdateTurret(0.1f);
  vehicle_->CentreTurret();
  EXPECT_NE(vehicle_->vehicle_flags & CVehicle::kFlagTurretReturning, 0u);
  for (int i = 0; i < 10 && (vehicle_->vehicle_flags & CVehicle::kFlagTurretAtRest) == 0; ++i)
    vehicle_->UpdateTurret(0.1f);
  EXPECT_NE(vehicle_->vehicle_flags & CVehicle::kFlagTurretAtRest, 0u);
  EXPECT_NEAR(vehicle_->turret_yaw, 0.5f, 1e-5f);
  EXPECT_TRUE(vehicle_->IsTurretOnTarget());
}

TEST_F(VehicleTurret, FireAtIgnoresASlotOutsideTheFive) {
  for (int slot : {-1, 5, 1000}) EXPECT_FALSE(vehicle_->FireAt(slot, {1.0f, 2.0f, 3.0f}, nullptr)) << slot;
  EXPECT_EQ(vehicle_->vehicle_flags & CVehicle::kFlagFiring, 0u);
  // An empty slot sets the firing flag and keeps the point, nothing fires.
  EXPECT_FALSE(vehicle_->FireAt(4, {1.0f, 2.0f, 3.0f}, nullptr));
  EXPECT_NE(vehicle_->vehicle_flags & CVehicle::kFlagFiring, 0u);
  EXPECT_EQ(vehicle_->target_point.y, 2.0f);
  vehicle_->CeaseFire();
  EXPECT_EQ(vehicle_->vehicle_flags & CVehicle::kFlagFiring, 0u);
}

}  // namespace

namespace {

TEST_F(VehicleTurret, ALaunchedRoundIsHeldByTheLiveListAloneAndGoesWithIt) {
  // The cannon's shell and a smoke shell: each round the turret launches is
  // the live list's only, so that the level's end destroys it (its smoke
  // cloud and its sweep volume with it).
  auto* smoke = new VornObject(CrcStringConst("smoke_dischargers"));
  smoke->AttachTo(turret_);
  smoke->Release();
  Mat4Copy(&smoke->Local(), Mat4Identity());
  vehicle_->UpdateWorldMatrix(true);
  vehicle_->SetUpTurretWeapons();
  CProjectileManager& projectiles = CProjectileManager::Get();
  projectiles.Reset();
  for (int slot : {0, 2}) {
    ASSERT_NE(vehicle_->TurretWeapon(slot), nullptr) << slot;
    const size_t before = projectiles.live.size();
    EXPECT_TRUE(vehicle_->FireAt(slot, {20.0f, 0.0f, 0.0f}, nullptr)) << slot;
    ASSERT_EQ(projectiles.live.size(), before + 1) << slot;
    EXPECT_EQ(projectiles.live.back()->RefCount(), 1) << slot;
  }
  projectiles.Reset();
  EXPECT_TRUE(projectiles.live.empty());
  // The muzzle flashes go with the level.
  CParticleEffectManager::Get().ReleaseLevelEffects();
}

// What a snapshot keeps of the turret: where it and its gun point and turn
// to, the aim point, the cooldown and last shots, its rest flags and, for
// each weapon, the salvo's next tube, so that a salvo saved between two
// shells goes on from the same tube. Bad values are refused, the turret as
// it was.
TEST_F(VehicleTurret, ItsStateAndTheSalvosNextTubeGoThroughTheSnapshotAndBadValuesAreRefused) {
  vehicle_->SetUpTurretWeapons();
  CMountedWeapon* launcher = vehicle_->TurretWeapon(2);
  ASSERT_NE(launcher, nullptr);
  ASSERT_EQ(launcher->TubeCount(), 4);
  vehicle_->turret_yaw = 1.25f;
  vehicle_->target_yaw = 2.5f;
  vehicle_->gun_elevation = 0.125f;
  vehicle_->target_elevation = 0.25f;
  vehicle_->target_point = Vector3{-5.0f, 0.1f, 25.0f};
  vehicle_->last_smoke_shot = 12.5f;
  vehicle_->vehicle_flags &= ~CVehicle::kFlagTurretAtRest;
  launcher->salvoShot = 2;
  launcher->salvoCount = 3;
  CBitBuffer written(4096);
  vehicle_->WriteTurretState(written);
  const uint32_t end = written.GetPosition();

  CVehicle* read = new CVehicle;
  auto* turret = new VornObject(CrcStringConst("Turret"));
  turret->AttachTo(read);
  turret->Release();
  auto* gun = new VornObject(CrcStringConst("BMP_Cannon"));
  gun->AttachTo(turret);
  gun->Release();
  read->turret_node = turret;
  read->SetUpTurretWeapons();
  read->vehicle_flags |= CVehicle::kFlagTurretAtRest;
  CBitBuffer reader(written.Data(), (end + 7) / 8, false);
  ASSERT_TRUE(read->ReadTurretState(reader));
  EXPECT_EQ(reader.GetPosition(), end);
  EXPECT_EQ(read->turret_yaw, 1.25f);
  EXPECT_EQ(read->target_yaw, 2.5f);
  EXPECT_EQ(read->gun_elevation, 0.125f);
  EXPECT_EQ(read->target_elevation, 0.25f);
  EXPECT_EQ(read->target_point.z, 25.0f);
  EXPECT_EQ(read->last_smoke_shot, 12.5f);
  EXPECT_EQ(read->vehicle_flags & CVehicle::kFlagTurretAtRest, 0u);
  EXPECT_EQ(read->TurretWeapon(2)->salvoShot, 2);
  EXPECT_EQ(read->TurretWeapon(2)->salvoCount, 3);

  // A tube past the salvo, a value that is no number and a cut stream are
  // each refused and leave the turret as it was.
  const auto refused = [&](const char* what) {
    CBitBuffer bad(4096);
    vehicle_->WriteTurretState(bad);
    CBitBuffer bad_reader(bad.Data(), (bad.GetPosition() + 7) / 8, false);
    read->turret_yaw = -3.0f;
    read->TurretWeapon(2)->salvoShot = 1;
    EXPECT_FALSE(read->ReadTurretState(bad_reader)) << what;
    EXPECT_EQ(read->turret_yaw, -3.0f) << what;
    EXPECT_EQ(read->TurretWeapon(2)->salvoShot, 1) << what;
  };
  launcher->salvoShot = 4;
  refused("tube 4 of 4");
  launcher->salvoShot = 2;
  vehicle_->turret_yaw = std::nanf("");
  refused("a yaw that is no number");
  vehicle_->turret_yaw = 1.25f;
  CBitBuffer cut(written.Data(), (end + 7) / 8 - 2, false);
  EXPECT_FALSE(read->ReadTurretState(cut));
  read->Release();
}

TEST_F(VehicleTurret, HealthPercentAbandonsBelowHalfOnlyWithAGun) {
  struct Case {
    int16_t hp, max;
    int percent;
  } cases[] = {{100, 100, 99}, {50, 100, 49}, {51, 100, 50}, {-1, 100, 99}, {1, 1, 100}, {0, 100, 0}};
  for (const Case& c : cases) {
    vehicle_->hit_points = c.hp;
    vehicle_->max_hit_points = c.max;
    EXPECT_EQ(vehicle_->HealthPercent(), c.percent) << c.hp << "/" << c.max;
  }
  vehicle_->gun_node = nullptr;
  vehicle_->Abandon();
  EXPECT_EQ(vehicle_->state_word, CVehicle::kStateActive) << "no gun, no abandoning";
  vehicle_->gun_node = gun_;
  vehicle_->Abandon();
  EXPECT_EQ(vehicle_->state_word, CVehicle::kStateAbandoned);
}

TEST_F(VehicleTurret, DamageDestroysTheVehicleOnceAndAnInvulnerableOneRefusesIt) {
  vehicle_->SetHitPoints(100, 100, 7);
  vehicle_->vehicle_flags |= CVehicle::kFlagInvulnerable;
  EXPECT_FALSE(vehicle_->DamageAt(1, 500, {0.0f, 0.0f, 0.0f}, 0, nullptr));
  EXPECT_EQ(vehicle_->hit_points, 100);
  vehicle_->vehicle_flags &= ~CVehicle::kFlagInvulnerable;
  vehicle_->FireAt(1, {5.0f, 0.0f, 0.0f}, nullptr);
  EXPECT_TRUE(vehicle_->DamageAt(1, 60, {0.0f, 0.0f, 0.0f}, 0, nullptr));
  EXPECT_EQ(vehicle_->state_word, CVehicle::kStateActive);
  EXPECT_TRUE(vehicle_->DamageAt(1, 60, {0.0f, 0.0f, 0.0f}, 0, nullptr));
  EXPECT_EQ(vehicle_->hit_points, 0);
  EXPECT_EQ(vehicle_->state_word, CVehicle::kStateDestroyed);
  EXPECT_EQ(vehicle_->vehicle_flags & CVehicle::kFlagFiring, 0u) << "the wreck ceased fire";
  // The destruction runs once.
  EXPECT_FALSE(vehicle_->ActivateBody());
  // The explosion goes with the level.
  CParticleEffectManager::Get().ReleaseLevelEffects();
}

TEST_F(VehicleTurret, TheHitPointsLostAreTalliedByTheKindOfDamage) {
  vehicle_->SetHitPoints(100, 100, 7);
  EXPECT_TRUE(vehicle_->DamageAt(CGameObject::kDamageBullet, 10, {0.0f, 0.0f, 0.0f}, 0, nullptr));
  EXPECT_TRUE(vehicle_->DamageAt(CGameObject::kDamageOrdnance, 25, {0.0f, 0.0f, 0.0f}, 0, nullptr));
  EXPECT_TRUE(vehicle_->DamageAt(CGameObject::kDamageScript, 5, {0.0f, 0.0f, 0.0f}, 0, nullptr));
  EXPECT_TRUE(vehicle_->DamageAt(CGameObject::kDamageBullet, 15, {0.0f, 0.0f, 0.0f}, 0, nullptr));
  EXPECT_EQ(vehicle_->damage_tallies[0], 25);
  EXPECT_EQ(vehicle_->damage_tallies[1], 25);
  EXPECT_EQ(vehicle_->damage_tallies[2], 5);
  // Only the points left can be lost; refused damage is not tallied.
  EXPECT_TRUE(vehicle_->DamageAt(CGameObject::kDamageOrdnance, 500, {0.0f, 0.0f, 0.0f}, 0, nullptr));
  EXPECT_EQ(vehicle_->damage_tallies[1], 70);
  EXPECT_FALSE(vehicle_->DamageAt(CGameObject::kDamageOrdnance, 10, {0.0f, 0.0f, 0.0f}, 0, nullptr));
  EXPECT_EQ(vehicle_->damage_tallies[1], 70);
  vehicle_->vehicle_flags |= CVehicle::kFlagInvulnerable;
  vehicle_->SetHitPoints(100, 100, 7);
  EXPECT_FALSE(vehicle_->DamageAt(CGameObject::kDamageBullet, 10, {0.0f, 0.0f, 0.0f}, 0, nullptr));
  EXPECT_EQ(vehicle_->damage_tallies[0], 25);
  CParticleEffectManager::Get().ReleaseLevelEffects();
}

}  // namespace
