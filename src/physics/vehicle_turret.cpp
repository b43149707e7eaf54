// The vehicle's turret and its weapons: the turret keeps a world heading
// while the hull turns, turns towards its target at its rates (the gun comes
// level before a wide turn), and the cannon, machine gun and smoke launcher
// fire from the turret's nodes at the point they are given.
#include <cmath>

#include "core/debug/log.h"
#include "core/math/angles.h"
#include "core/math/matrix_ops.h"
#include "core/text/crc_string.h"
#include "audio/positional_sound.h"
#include "audio/sound_handle.h"
#include "core/time/clock.h"
#include "physics/physics_body.h"
#include "physics/vehicle.h"
#include "physics/vehicle_weapon_reload.h"
#include "platform/physics/kit_body.h"
#include "world/ammo_pool.h"
#include "world/mounted_weapon.h"
#include "world/projectile.h"

namespace {

// The recoil of a single shot, along the shot backwards (N s).
constexpr float kRecoilImpulse = 2500.0f;
// The ammo kinds of the turret's rounds, 99 of each.
constexpr int kTurretAmmoKinds[] = {16, 17, 14};
constexpr int32_t kTurretAmmo = 1000;
constexpr float kHatchRateFactor = 4.0f;

// The direct child of `node` named `name`, or null.
VornObject* ChildNamed(VornObject* node, const char* name) {
  if (node == nullptr) return nullptr;
  const uint32_t hash = CrcString(0, name);
  for (VornBaseNode* child = node->FirstChild(); child != nullptr; child = child->NextSibling())
    if (child->NameHash() == hash && child->IsType(kTypeVornObject)) return static_cast<VornObject*>(child);
  return nullptr;
}

// Moves `value` towards `target` by at most `step`.
float StepTowards(float value, float target, float step) {
  const float d = AngleDifference(value, target);
  if (std::fabs(d) <= step) return target;
  return d > 0.0f ? value + step : value - step;
}

}  // namespace

CVehicle::~CVehicle() {
  StopTurretSound();
  effects_.Release();
  ReleaseTurretWeapons();
  // The rig goes first (its action and phantom leave the physics world and
  // let go of the chassis), then the prop with its body.
  rig_.Destroy();
}

void CVehicle::ReleaseTurretWeapons() {
  for (CMountedWeapon*& turret_weapon : weapons_)
    if (turret_weapon != nullptr && weapon == turret_weapon) weapon = nullptr;
  for (CMountedWeapon*& weapon : weapons_) {
    if (weapon == nullptr) continue;
    weapon->SetAmmoPool(nullptr);
    weapon->Release();
    weapon = nullptr;
  }
  DeleteAmmoPool(ammo_pool_);
  ammo_pool_ = nullptr;
}

float CVehicle::HullYaw() const { return Atan2f(-world.At(0, 2), world.At(0, 0)); }

float CVehicle::HullPitch() const {
  const float y = world.At(0, 1);
  return Asinf(y < -1.0f ? -1.0f : (y > 1.0f ? 1.0f : y));
}

void CVehicle::SetUpTurret(float rate) {
  yaw_rate = rate;
  elevation_rate = rate / 3.0f;
  gun_node = nullptr;
  machine_gun_node = nullptr;
  turret_node = FindInSubtree(CrcStringConst("Turret"));
  if (turret_node == this) turret_node = nullptr;
  if (turret_node != nullptr) {
    SetUpTurretWeapons();
  } else {
    turret_node = FindInSubtree(CrcStringConst("Humvee_Hatch"));
    if (turret_node == this) turret_node = nullptr;
    if (turret_node != nullptr) {
      yaw_rate *= kHatchRateFactor;
      elevation_rate *= kHatchRateFactor;
    }
  }
  // At rest, the turret along the hull.
  vehicle_flags = (vehicle_flags & ~kFlagFiring) | kFlagTurretReturning | kFlagTurretAtRest;
  target_elevation = 0.0f;
  gun_elevation = 0.0f;
  turret_yaw = turret_node != nullptr ? WrapHeading(HullYaw()) : 0.0f;
  target_yaw = turret_yaw;
  last_cannon_shot = kNoShotYet;
  last_smoke_shot = kNoShotYet;
}

void CVehicle::SetUpTurretWeapons() {
  ReleaseTurretWeapons();
  gun_node = ChildNamed(turret_node, "Cannon");
  if (gun_node != nullptr) {
    weapons_[0] = CMountedWeapon::Create(CrcStringConst("BRADLEY_CANNON"));
  } else {
    gun_node = ChildNamed(turret_node, "BMP_Cannon");
    if (gun_node != nullptr) weapons_[0] = CMountedWeapon::Create(CrcStringConst("BMP_CANNON"));
  }
  weapons_[1] = CMountedWeapon::Create(CrcStringConst("BRADLEY_MACHINEGUN"));
  weapons_[2] = CMountedWeapon::Create(CrcStringConst("SMOKE_LAUNCHER"));
  // The turret's machine gun is the vehicle's current weapon (not held
  // here): the AI vehicle senses threats only with a weapon in hand.
  if (weapon == nullptr) weapon = weapons_[1];
  machine_gun_node = ChildNamed(turret_node, "MachineGun");
  smoke_node = ChildNamed(turret_node, "smoke_dischargers");
  ammo_pool_ = NewAmmoPool();
  if (ammo_pool_ != nullptr) {
    ammo_pool_->Clear();
    for (int kind : kTurretAmmoKinds) ammo_pool_->AddCapped(kind, kTurretAmmo);
  }
  // Each weapon hangs on the node it fires from, so that its muzzle is
  // there.
  VornObject* const holders[kWeaponSlots] = {gun_node, machine_gun_node, smoke_node, nullptr, nullptr};
  for (int i = 0; i < kWeaponSlots; ++i) {
    CMountedWeapon* weapon = weapons_[i];
    if (weapon == nullptr) continue;
    weapon->SetAmmoPool(ammo_pool_);
    VornObject* holder = holders[i] != nullptr ? holders[i] : turret_node;
    weapon->AttachTo(holder);
  }
  LOG_INFO(logcat::kPhysics, "vehicle %08X turret: main gun %s, machine gun %s, smoke launcher %s", NameHash(),
           weapons_[0] != nullptr ? (gun_node != nullptr && ChildNamed(turret_node, "Cannon") != nullptr ? "BRADLEY_CANNON"
                                                                                                  : "BMP_CANNON")
                                  : "none",
           weapons_[1] != nullptr ? "yes" : "no", weapons_[2] != nullptr ? "yes" : "no");
}

void CVehicle::AimTurret(const Vector3& direction) {
  const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
  if (!(length > 0.0f)) return;
  const Vector3 d{direction.x / length, direction.y / length, direction.z / length};
  target_yaw = WrapHeading(Atan2f(-d.z, d.x));
  const float flat = std::sqrt(d.x * d.x + d.z * d.z);
  float c = flat > 0.0f ? (d.x * d.x + d.z * d.z) / flat : 0.0f;
  c = c < -1.0f ? -1.0f : (c > 1.0f ? 1.0f : c);
  target_elevation = Acosf(c);
  if (d.y < 0.0f) target_elevation = -target_elevation;
  vehicle_flags &= ~kFlagTurretReturning;
  if ((vehicle_flags & kFlagTurretAtRest) != 0) {
    vehicle_flags &= ~kFlagTurretAtRest;
    turret_yaw = WrapHeading(HullYaw());
    gun_elevation = HullPitch();
  }
}

void CVehicle::CentreTurret() {
  target_yaw = WrapHeading(HullYaw());
  target_elevation = HullPitch();
  vehicle_flags |= kFlagTurretReturning;
}

bool CVehicle::IsTurretTurning() const {
  return turret_node != nullptr && (vehicle_flags & kFlagTurretAtRest) == 0 &&
         (turret_yaw != target_yaw || gun_elevation != target_elevation);
}

bool CVehicle::IsTurretOnTarget() const {
  if (turret_node == nullptr || (vehicle_flags & kFlagTurretAtRest) != 0) return true;
  const float delta = g_vehicleWeaponTuning.aim_delta;
  return std::fabs(AngleDifference(turret_yaw, target_yaw)) < delta &&
         std::fabs(gun_elevation - target_elevation) < delta;
}

namespace {

// The turret node's local matrix whose world rotation is the pure yaw
// (whatever the hull does), keeping its local translation.
void PoseTurretNode(VornObject* turret, float yaw) {
  Matrix44 world_yaw;
  Mat4FromYaw(&world_yaw, yaw);
  Matrix44 parent_rotation = *Mat4Identity();
  if (VornBaseNode* parent = turret->Parent(); parent != nullptr && parent->IsType(kTypeVornObject)) {
    parent_rotation = static_cast<VornObject*>(parent)->world;
    parent_rotation.At(3, 0) = parent_rotation.At(3, 1) = parent_rotation.At(3, 2) = 0.0f;
  }
  Matrix44 inverse;
  parent_rotation.Inverse(&inverse);
  Matrix44 local;
  MatrixMultiply(&local, &world_yaw, &inverse);
  Matrix44& m = turret->Local();
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) m.At(r, c) = local.At(r, c);
}

// A gun node's local matrix: the rotation by the elevation about z, its own
// local translation kept.
void PoseGunNode(VornObject* gun, float elevation) {
  if (gun == nullptr) return;
  Matrix44 rotation;
  rotation.RotationA(elevation);
  Matrix44& m = gun->Local();
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) m.At(r, c) = rotation.At(r, c);
}

}  // namespace

void CVehicle::UpdateTurret(float dt) {
  if (turret_node == nullptr || (vehicle_flags & kFlagTurretAtRest) != 0) return;
  // 1. The world heading is kept while the hull moves; the rest heading
  // follows the hull.
  if ((vehicle_flags & kFlagTurretReturning) != 0) CentreTurret();
  const float delta = g_vehicleWeaponTuning.aim_delta;
  bool turning_sound = false;
  if (IsTurretTurning()) {
    const float d1 = AngleDifference(target_yaw, turret_yaw);
    const float d2 = AngleDifference(target_elevation, gun_elevation);
    turning_sound = std::fabs(d1) > kTurretSoundError || std::fabs(d2) > kTurretSoundError;
    const float step_yaw = dt * yaw_rate;
    const float step_elevation = dt * elevation_rate;
    if (step_yaw > std::fabs(d1)) {
      turret_yaw = target_yaw;
      if ((vehicle_flags & kFlagTurretReturning) != 0) {
        vehicle_flags = (vehicle_flags & ~kFlagTurretReturning) | kFlagTurretAtRest;
        LOG_DEBUG(logcat::kPhysics, "vehicle %08X turret at rest", NameHash());
      }
    } else if (gun_elevation != 0.0f && std::fabs(d1) > delta) {
      // The gun comes level before a wide turn.
      gun_elevation = step_elevation > std::fabs(gun_elevation) ? 0.0f : StepTowards(gun_elevation, 0.0f, step_elevation);
    } else {
      turret_yaw = WrapHeading(StepTowards(turret_yaw, target_yaw, step_yaw));
    }
    if (std::fabs(d1) < delta)
      gun_elevation = step_elevation > std::fabs(d2) ? target_elevation : StepTowards(gun_elevation, target_elevation, step_elevation);
  } else {
    // Nothing left to turn to: the gun levels, and a turret on the move
    // goes back along the hull.
    target_elevation = 0.0f;
    if (IsDriving()) CentreTurret();
  }
  // 5. The pose.
  PoseTurretNode(turret_node, turret_yaw);
  PoseGunNode(gun_node, gun_elevation);
  PoseGunNode(machine_gun_node, gun_elevation);
  UpdateWorldMatrix(true);
  // 6.-7. The turret's sound while it turns; its stop once it has turned a
  // while.
  if ((vehicle_flags & kFlagTurretAtRest) == 0 && turning_sound) {
    if (turret_sound == nullptr) {
      if (CSoundSource* source = GetSoundSource()) {
        source->Place(ChassisPosition(), Vector3{0.0f, 0.0f, 0.0f});
        turret_sound = source->PlayCueTracked(kTurretStartCue);
        if (turret_sound != nullptr) LOG_DEBUG(logcat::kPhysics, "vehicle %08X turret sound starts", NameHash());
      }
    }
    turret_sound_time += dt;
    return;
  }
  StopTurretSound();
}

void CVehicle::StopTurretSound() {
  if (turret_sound != nullptr) {
    turret_sound->Stop(true);
    turret_sound->Release();
    turret_sound = nullptr;
  }
  if (turret_sound_time > kTurretStopCueTime) {
    if (CSoundSource* source = effects_.HeldSoundSource()) source->Play(kTurretStopCue);
    LOG_DEBUG(logcat::kPhysics, "vehicle %08X turret sound stops after %.2f s", NameHash(),
              static_cast<double>(turret_sound_time));
  }
  turret_sound_time = 0.0f;
}

void CVehicle::UpdateWeapons(float dt) {
  fire_cooldown = fire_cooldown > dt ? fire_cooldown - dt : 0.0f;
  if ((vehicle_flags & kFlagFiring) == 0) return;
  const bool on_target = IsTurretOnTarget();
  for (CMountedWeapon* weapon : weapons_) {
    if (weapon == nullptr) continue;
    if (!on_target) weapon->EndBurst();
    else if (fire_cooldown == 0.0f) weapon->Update(dt);
  }
}

bool CVehicle::FireAt(int slot, const Vector3& point, CGameObject* target) {
  if (slot < 0 || slot >= kWeaponSlots) return false;
  vehicle_flags |= kFlagFiring;
  target_point = point;
  CMountedWeapon* weapon = weapons_[slot];
  if (weapon == nullptr) return false;
  if (weapon->IsLauncherOnly()) {
    weapon->SetFireMode(CWeapon::kFireModeLauncher);
    if (weapon->LoadedProjectile() == nullptr) {
      // The live list and the weapon keep the round: the reference the
      // launch gave goes, or the round (with its smoke or trail) outlives
      // the level.
      if (CProjectile* round = weapon->LaunchProjectile(this)) {
        weapon->SetLoadedProjectile(round);
        round->Release();
      }
    }
    // The recoil pushes the hull back along the shot.
    const Vector3 muzzle = weapon->GetMuzzlePosition();
    const float dx = muzzle.x - point.x, dy = muzzle.y - point.y, dz = muzzle.z - point.z;
    const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (HasRig() && length > 0.0f) {
      kit::RigidBody* chassis = rig_.Chassis();
      chassis->Activate();
      const float s = kRecoilImpulse / length;
      chassis->ApplyPointImpulse({dx * s, dy * s, dz * s}, {muzzle.x, muzzle.y, muzzle.z});
    }
    const float now = CClock::GetGameClock().GetTotalSeconds();
    if (slot == 0) last_cannon_shot = now;
    if (slot == 2) last_smoke_shot = now;
    const bool fired = weapon->FireShot(this, point);
    LOG_INFO(logcat::kPhysics, "vehicle %08X fires slot %d at (%.1f, %.1f, %.1f)%s", NameHash(), slot,
             static_cast<double>(point.x), static_cast<double>(point.y), static_cast<double>(point.z),
             fired ? "" : ": no round");
    return fired;
  }
  weapon->SetFireMode(CWeapon::kFireModeOne);
  const bool started = weapon->StartBurst(point, GetSoundSource(), target);
  LOG_INFO(logcat::kPhysics, "vehicle %08X fires slot %d at (%.1f, %.1f, %.1f): a burst", NameHash(), slot,
           static_cast<double>(point.x), static_cast<double>(point.y), static_cast<double>(point.z));
  return started;
}

void CVehicle::CeaseFire() {
  vehicle_flags &= ~kFlagFiring;
  for (CMountedWeapon* weapon : weapons_)
    if (weapon != nullptr) weapon->EndBurst();
}
