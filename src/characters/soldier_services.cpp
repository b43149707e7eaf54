// The soldier's small services of its weapon and ammunition: whether it is
// out of rounds, and the request to throw a grenade (the pool is asked for
// the grenade, the throw counted for the side and the toss clip played).
#include <cmath>

#include "ai/ai_soldier.h"
#include "physics/character_mover.h"
#include "core/debug/log.h"
#include "core/math/angles.h"
#include "characters/soldier.h"
#include "rules/rules_services.h"
#include "world/ammo_pool.h"
#include "world/core.h"
#include "world/weapon.h"
#include "world/weapon_record.h"

namespace {


// The pool kind of a thrown projectile kind: smoke (1) and frag (2)
// grenades; -1 for any other kind, which no pool holds.
int PoolKindOfThrow(int32_t projectileKind) {
  return projectileKind == 1   ? CAmmoPool::kSmokeGrenades
         : projectileKind == 2 ? CAmmoPool::kFragGrenades
                               : -1;
}

}  // namespace

bool CSoldier::IsOutOfAmmunition() const {
  if (weapon == nullptr || weapon->record == nullptr) return false;
  const CWeaponRecord& record = *weapon->record;
  const bool launcherOnly = record.bulletAmmoKind == -1;
  if ((launcherOnly ? weapon->launcherLoaded : weapon->magazineCount) > 0) return false;
  const CAmmoPool* pool = TeamAmmoPool();
  if (pool == nullptr) return false;
  const int kind = launcherOnly ? record.launcherAmmoKind : record.bulletAmmoKind;
  // A weapon whose rounds no pool kind names has nothing to reload from.
  return kind < 0 || pool->GetCount(kind) <= 0;
}

bool CSoldier::RequestThrow(const Vector3* target, const Vector3& launch, const Vector3* aimPoint, bool aimed,
                            int32_t mode, int32_t projectileKind) {
  projectile_kind_ = projectileKind;
  // A kind no pool holds (-1 among them) is refused before the pool is read.
  const int poolKind = PoolKindOfThrow(projectileKind);
  if (poolKind < 0) return false;
  const CAmmoPool* pool = TeamAmmoPool();
  if (pool == nullptr || pool->GetCount(poolKind) <= 0) return false;
  const CAISoldier* actor = AISoldierOfUnit();
  if (actor != nullptr && actor->core != nullptr)
    CScoreKeeper::Get().AddStat(projectileKind == 1 ? kStatSmokeGrenadesUsed : kStatFragGrenadesUsed, 1,
                                actor->core->GetFaction());
  has_throw_target_ = target != nullptr ? 1 : 0;
  if (target != nullptr) throw_target_ = *target;
  has_aim_point_ = aimPoint != nullptr ? 1 : 0;
  if (aimPoint != nullptr) aim_point_ = *aimPoint;
  launch_vector_ = launch;
  const int32_t action = !aimed ? 1 : (mode == 2 || mode == 3 ? mode : 0);
  return PlayWeaponClip(action, nullptr);
}

bool CSoldier::ThrowGrenade(const Vector3* first, const Vector3& target, const Vector3* second, bool flag,
                            int32_t variant, int32_t grenadeKind) {
  const Vector3 at = GetPosition();
  const Vector3 landing{at.x + target.x, at.y + target.y, at.z + target.z};
  return RequestThrow(first, second != nullptr ? *second : target, &landing, flag, variant, grenadeKind);
}

namespace {

// Seconds at the start of a blend in and the end of a blend out in which the
// soldier does not fire.
constexpr float kFireBlendMargin = 0.25f;

bool FiresWhileMoving(int32_t movementKind) {
  return (movementKind >= 5 && movementKind <= 12) || movementKind == 14;
}

}  // namespace

bool CSoldier::CanFire() const {
  const CAnimCommand* front = QueueHead();
  if (front == nullptr) return false;
  switch (front->kind) {
    case anim_kind::kIdle:
    case anim_kind::kTurn: {
      if (front->id != pose_ || soldier_graph::Shoot(pose_).IsNull()) return false;
      if (front->blend_in > 0.0f && front->time < kFireBlendMargin) return false;
      if (front->blend_out > 0.0f && front->length - front->time < kFireBlendMargin) return false;
      return true;
    }
    case anim_kind::kMoveCycle:
      return FiresWhileMoving(movement_kind_);
    case anim_kind::kAction:
    case anim_kind::kHold:
    case anim_kind::kSceneLoop:
      return fire_ready_ != 0;
    default:
      return false;
  }
}

void CSoldier::ResetWeaponState() {
  if (weapon != nullptr) weapon->EndBurst();
}

void CSoldier::SetAimDirection(bool hold, const Vector3& direction, float aimSpeed) {
  if (IsWeaponTransitionQueued(8) || IsWeaponTransitionQueued(9)) return;
  const float length =
      std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
  // A zero or broken direction has no unit vector: the aim stays.
  if (!(length > 0.0f) || !std::isfinite(length)) return;
  if (aimSpeed != 0.0f) aim_speed_ = aimSpeed;
  aim_direction_ = Vector3{direction.x / length, direction.y / length, direction.z / length};
  three_flags_[kFlagAimRest] = 0;
  aim_hold_ = 0;
  heading_aim_ = hold ? 0 : 1;
}

void CSoldier::ResetAim() {
  if (IsWeaponTransitionQueued(8) || IsWeaponTransitionQueued(9) || aim_hold_ != 0) return;
  three_flags_[kFlagAimRest] = 1;
}

bool CSoldier::IsAimSettled() const {
  return three_flags_[kFlagAimRest] != 0 && std::fabs(aim_yaw_) <= 0.01f && std::fabs(aim_pitch_) <= 0.01f;
}

float CSoldier::AimRateCap(float d) { return 2.0f * (std::fabs(d) * 1.8f + 0.1f); }

float CSoldier::SafeAcos(float c) { return c <= -1.0f ? kPi : (c >= 1.0f ? 0.0f : Acosf(c)); }

bool CSoldier::IsBeingTreated() const {
  const CAnimCommand* front = QueueHead();
  return being_aided_ != 0 && wounded_phase_ == kPhaseTreated && front != nullptr &&
         (front->kind == anim_kind::kIdle || front->kind == anim_kind::kHold);
}

bool CSoldier::IsLyingWounded() const {
  return (health_state_ == kHealthDown || health_state_ == 3) && wounded_phase_ != kPhaseComingToRest;
}

void CSoldier::ForwardWeaponOp(float dt) {
  if (weapon != nullptr) weapon->Update(dt);
}

int32_t CSoldier::PooledRounds() const {
  const CAmmoPool* pool = TeamAmmoPool();
  if (pool == nullptr || weapon == nullptr || weapon->record == nullptr) return -1;
  const int32_t kind =
      weapon->record->bulletAmmoKind >= 0 ? weapon->record->bulletAmmoKind : weapon->record->launcherAmmoKind;
  return kind >= 0 ? pool->GetCount(kind) : -1;
}

void CSoldier::AimLimits(float* yawLimit, float* pitchLimit) const {
  *yawLimit = 0.7853982f;
  *pitchLimit = 0.0f;
  const WeaponLimits limits = CurrentWeaponLimits();
  if (aim_mode_ == 0 && limits.present) {
    *yawLimit = static_cast<float>(limits.yaw_limit) * 0.017453292f;
    *pitchLimit = static_cast<float>(limits.pitch_limit) * 0.017453292f;
  }
}

Vector3 CSoldier::GetAimDirection() const {
  float yawLimit = 0.0f;
  float pitchLimit = 0.0f;
  AimLimits(&yawLimit, &pitchLimit);
  // The sweep is the aim's turn from the heading, in limits.
  const float yaw = aim_yaw_ * yawLimit + heading_;
  const float pitch = aim_mode_ != 0 ? 0.0f : aim_pitch_ * pitchLimit;
  const float cp = std::cos(pitch);
  return Vector3{std::sin(yaw) * cp, std::sin(pitch), std::cos(yaw) * cp};
}

bool CSoldier::PlayWeaponReport() {
  if (weapon == nullptr) return false;
  const int32_t clip = weapon->GetWeaponClip(static_cast<int>(weapon_clip_argument_));
  if (clip == -1 || !PlayWeaponClip(clip, nullptr)) return false;
  SendVoiceEvent(kWeaponReportVoiceEvent);
  return true;
}

void CSoldier::Activate() {
  CHuman::Activate();
  if (mover_ != nullptr) mover_->SetEnabled(true);
  SetHidden(false);
  if (CAISoldier* actor = AISoldierOfUnit()) actor->actor_flags |= kActorActive;
}

void CSoldier::Deactivate() {
  if (mover_ != nullptr) mover_->SetEnabled(false);
  if (CAISoldier* actor = AISoldierOfUnit()) {
    // The soldier's actions end with it; one update with no time lets the
    // actor settle on its emptied lists.
    const bool stopped = actor->Stop(true, nullptr, true, 0, 1);
    actor->Update(0.0f);
    actor->actor_flags &= ~static_cast<uint32_t>(kActorActive);
    LOG_DEBUG("anim", "soldier 0x%08X deactivated: its AI actor %s", NameHash(),
              stopped ? "stops its actions" : "keeps an action that may not be cancelled");
  }
  CHuman::Deactivate();
  if (weapon != nullptr) weapon->EndBurst();
}
