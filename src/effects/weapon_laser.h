#pragma once
// A weapon's laser designator: an effect of the impact manager's first list,
// bound to the weapon and its "muzzle" node. It draws a thin red beam from
// the muzzle that swings from the barrel's axis toward the body of the unit
// the weapon last shot at, brightens while that unit lives and was shot at
// lately, stops at the first surface it meets and ends in a dot that grows
// with the camera's distance. The target is held by object id and looked up
// at each update. The weapon and the laser unlink each other when either
// goes first; a laser whose weapon is gone stays idle in its list until the
// level's teardown. Presentation only: nothing it does reaches the game
// state, and the noise of its shimmer is a pure function of place and time.
#include <cstdint>
#include <vector>

#include "core/math/math_types.h"
#include "effects/environment_effect.h"

class CGameObject;
class CMaterial;
class CWeapon;
class VornObject;

// One point of the beam: where it is, its width and its alpha (0 to 255).
struct LaserBeamPoint {
  Vector3 position;
  float width = 0.0f;
  uint32_t alpha = 0;
};

// The beam's points from `origin` along the unit direction `d` for length
// `length` (at least 0.1): N = 2 + int(2 L) within 2..128; the last point
// at t = (N - 2 + 0.9) / (N - 1) with the dot's width `end_width` and alpha
// 255; the others 0.025 wide with the shimmer's alpha at `phase`.
void LaserBeamPoints(const Vector3& origin, const Vector3& d, float length, float end_width, float phase,
                     std::vector<LaserBeamPoint>* out);
// The dot's width at a camera distance: sqrt((distance + 2) / 3000).
float LaserDotWidth(float camera_distance);
// The shimmer's alpha at a beam point for the shimmer offset k.
uint32_t LaserShimmerAlpha(const Vector3& point, float k);

class CWeaponLaser final : public CEnvironmentEffect {
 public:
  static constexpr float kTargetHold = 0.75f;  // seconds a target stays after a shot
  static constexpr float kMaxIntensity = 0.98f;
  static constexpr float kBeamLength = 100.0f;
  static constexpr int kMaxPoints = 128;
  static constexpr int32_t kAimBone = 10;

  // Switched off, no target, with the next phase of the shared counter (5.0
  // further for each laser made).
  CWeaponLaser(CWeapon* weapon, VornObject* muzzle);
  ~CWeaponLaser() override;

  // Drops a target not shot at for 0.75 s, eases the intensity and the aim
  // direction toward the target's aim bone; true (never removed here).
  bool Update(float seconds) override;
  // The beam and its dot, while enabled.
  void Draw(const VornCamera* camera) override;
  void SetEnabled(bool on) { enabled_ = on; }
  bool IsOn() const { return enabled_; }
  // The unit the laser points at (null: none); the timer starts again.
  void PointAt(CGameObject* unit);
  // Where the beam ended at the last draw.
  const Vector3& Point() const { return end_point_; }
  // Seconds since the target was last set.
  float Progress() const { return timer_; }
  float Phase() const { return phase_; }
  float Intensity() const { return intensity_; }
  const Vector3& AimDirection() const { return aim_direction_; }
  uint32_t TargetId() const { return target_id_; }
  CWeapon* Weapon() const { return weapon_; }
  // The weapon lets go of the laser: switched off, no weapon, no muzzle.
  void DropWeapon();
  // Points of the last beam drawn (0 when nothing was drawn) and whether it
  // ended on a surface.
  int32_t LastPointCount() const { return last_points_; }
  bool LastHadDot() const { return last_dot_; }
  uint32_t Draws() const { return draws_; }

  // The shared "LaserMat" (made at the first draw; null when none).
  static CMaterial* Material() { return material_; }
  // The level's teardown: the material goes; the next draw makes it again.
  static void ReleaseMaterial();
  // Lasers alive now.
  static int32_t LiveCount() { return live_; }

 private:
  static CMaterial* AcquireMaterial();

  CWeapon* weapon_;
  VornObject* muzzle_;
  Vector3 aim_direction_{0.0f, 0.0f, 0.0f};
  Vector3 end_point_{0.0f, 0.0f, 0.0f};
  float intensity_ = 0.0f;
  float phase_;
  uint32_t target_id_ = 0;
  float timer_ = 0.0f;
  bool enabled_ = false;
  int32_t last_points_ = 0;
  bool last_dot_ = false;
  uint32_t draws_ = 0;

  static CMaterial* material_;
  static int32_t live_;
};
