#pragma once
// A weapon's laser: an effect of the impact manager's first list, bound to
// the weapon and its "muzzle" node. Its switch turns it on or off; it holds
// the unit it is pointed at (by object id), a progress value, the point it
// shows and a phase. The weapon and the laser unlink each other when either
// goes first; a laser whose weapon is gone ends at its next update.
#include "core/math/math_types.h"
#include "effects/environment_effect.h"

class CGameObject;
class CWeapon;
class VornObject;

class CWeaponLaser final : public CEnvironmentEffect {
 public:
  // Switched off, its point at (0, 0, 0), with the next phase of the shared
  // counter (5.0 further for each laser made).
  CWeaponLaser(CWeapon* weapon, VornObject* muzzle);
  ~CWeaponLaser() override;

  bool Update(float seconds) override;

  void SetOn(bool on) { on_ = on; }
  bool IsOn() const { return on_; }
  // The unit the laser points at (null: none); the progress starts again.
  void PointAt(CGameObject* unit);
  // While on: the pointed unit's position, else the muzzle's.
  const Vector3& Point() const { return point_; }
  float Progress() const { return progress_; }
  float Phase() const { return phase_; }
  CWeapon* Weapon() const { return weapon_; }
  // The weapon lets go of the laser: switched off, no weapon, no muzzle.
  void DropWeapon();

 private:
  CWeapon* weapon_;
  VornObject* muzzle_;
  uint32_t target_id_ = 0;
  float progress_ = 0.0f;
  Vector3 point_{0.0f, 0.0f, 0.0f};
  float phase_;
  bool on_ = false;
};
