#include "effects/weapon_laser.h"

#include "core/serial/serializable.h"
#include "world/game_object.h"
#include "world/weapon.h"

namespace {
// The phase of the next laser made.
float g_next_phase = 0.0f;
}  // namespace

CWeaponLaser::CWeaponLaser(CWeapon* weapon, VornObject* muzzle)
    : weapon_(weapon), muzzle_(muzzle), phase_(g_next_phase) {
  g_next_phase += 5.0f;
}

CWeaponLaser::~CWeaponLaser() {
  if (weapon_ != nullptr && weapon_->laserEffect == this) weapon_->laserEffect = nullptr;
}

void CWeaponLaser::PointAt(CGameObject* unit) {
  target_id_ = unit != nullptr ? CSerializable::GetId(unit) : 0;
  progress_ = 0.0f;
}

void CWeaponLaser::DropWeapon() {
  weapon_ = nullptr;
  muzzle_ = nullptr;
  on_ = false;
}

bool CWeaponLaser::Update(float seconds) {
  if (weapon_ == nullptr) return false;
  if (!on_) return true;
  progress_ += seconds;
  const auto* target =
      target_id_ != 0 ? dynamic_cast<CGameObject*>(CSerializable::FindById(target_id_)) : nullptr;
  if (target != nullptr) {
    point_ = target->WorldPosition();
  } else if (muzzle_ != nullptr) {
    point_ = Vector3{muzzle_->world.m[12], muzzle_->world.m[13], muzzle_->world.m[14]};
  }
  return true;
}
