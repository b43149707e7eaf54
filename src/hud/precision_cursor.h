#pragma once
// The precision cursor: the aim of a single shot the player places himself.
// The precision states reset and show it, the precision axis turns it, the
// HUD update advances it (zoom, time-out, aim messages, colours) and the HUD
// draw places its reticle in front of the eye.
#include <cstdint>

#include "core/math/math_types.h"

class CPrecisionCursor {
 public:
  static CPrecisionCursor& Get();
  // Option bits: 0 no time-out (vehicles), 1 the shot was sent (no more aim
  // messages).
  static constexpr uint8_t kNoTimeout = 0x1;
  static constexpr uint8_t kShotSent = 0x2;
  // Modes.
  static constexpr int32_t kIdle = 0;
  static constexpr int32_t kRaising = 1;
  static constexpr int32_t kZooming = 2;
  static constexpr int32_t kAimed = 3;
  static constexpr int32_t kFired = 4;
  static constexpr float kPitchLow = -0.4f;
  static constexpr float kPitchHigh = 0.7f;
  static constexpr float kFadeRate = 4.0f;

  // Everything back to rest, distance 1 (construction and HUD teardown).
  void Clear();
  // HUD initialisation.
  void Init();
  // The precision states' entry.
  void Reset();
  // Yaw and pitch from a view direction.
  void SetAimFromDirection(const float direction[3]);
  Vector3 GetAimDirection() const;
  void SetWeaponIndex(int32_t index);
  float GetReticleSize() const;
  // The current weapon's record has the lock-on flag; false without one.
  bool WeaponLocksOn() const;
  float GetZoomRate() const;
  // The current weapon's zoom value (0 without a record).
  float WeaponZoomValue() const;
  // The stick turns the aim (axes -1 to 1, dead zone 0.5).
  void Aim(float stick_x, float stick_y, float step_seconds);
  void Update(float step_seconds);
  // The reticle's place in front of the eye (the HUD draw, every frame).
  void PlaceSprites();
  void Show();
  void Hide();
  // The precision camera's target zoom for a weapon zoom value.
  static float ZoomTarget(float weapon_zoom);

  Matrix44 aim{};
  float yaw = 0.0f;
  float pitch = 0.0f;
  float fade = 0.0f;
  float zoom_blend = 0.0f;
  float distance = 1.0f;
  int32_t mode = 0;
  uint8_t options = 0;
  Vector3 last_sent{0.0f, 0.0f, 0.0f};
  float timeout_timer = 0.0f;
  float final_view_timer = 0.0f;
  int32_t weapon_index = 0;
  uint8_t shown = 0;
  // The reticle icon (texture name hash) of each weapon record index, and
  // the current weapon's.
  static constexpr int32_t kIconCount = 37;
  uint32_t icons[kIconCount] = {};
  uint32_t reticle_icon = 0;
  // The reticle: its matrix (position in row 3), colour and occluded colour;
  // the laser dot's colour.
  Matrix44 reticle{};
  uint32_t reticle_colour = 0;
  uint32_t occluded_colour = 0;
  uint32_t laser_colour = 0;
  // The laser dot's matrix: it faces the eye, scaled by its distance.
  Matrix44 laser{};
  // Counts for the log and tests.
  uint32_t aim_messages = 0;
  uint32_t reticles_placed = 0;
  uint32_t reticles_drawn = 0;
  uint32_t lasers_placed = 0;
  uint32_t lasers_drawn = 0;

 private:
  CPrecisionCursor() { Clear(); }
  void RebuildAim();
  // Mode 3 with a laser alpha: the dot on the target along the aim (bullets)
  // or 75 along the aim (other projectiles); no target clears its alpha.
  void PlaceLaserDot();
  // True when the time-out ended the precision state.
  bool TimeoutStep(float step_seconds);
};

// The HUD draw's step: places the reticle and draws it at its point on the
// screen while the cursor is shown. True when it was drawn.
bool DrawPrecisionReticle();
