#pragma once
// World markers: small models the HUD draws in the scene (cursor rings and
// arrows, drop icons, ping markers). A marker eases its alpha towards a
// target, its scale towards a target scale, turns towards a target
// orientation, may spin about an axis, and carries its position by a
// velocity damped to rest. Owners set targets and impulses, call Update every
// frame and Draw from their draw.
#include <cstdint>

#include "core/math/math_types.h"

class VornObject;

// Red, green, blue and alpha 0 to 1 packed as ARGB.
uint32_t ColourToARGB(float r, float g, float b, float a);
// The quaternion of three half-angle turns (a about x, b about z, c about y).
void OrientationFromAngles(Quaternion* out, float a, float b, float c);

class CWorldMarkerBase {
 public:
  static constexpr uint32_t kHidden = 0x1;
  // Below this effective alpha nothing is drawn.
  static constexpr float kLeastAlpha = 0.00390625f;

  CWorldMarkerBase() = default;
  virtual ~CWorldMarkerBase();
  CWorldMarkerBase(const CWorldMarkerBase&) = delete;
  CWorldMarkerBase& operator=(const CWorldMarkerBase&) = delete;

  // Identity transform, the model let go, alpha 1, flags 0, colour white.
  virtual void Reset();
  // Draws the model tinted with the colour and alpha; false when nothing
  // was drawn (no model, hidden, or too faint).
  virtual bool Draw(float elapsed);
  virtual void SetAlpha(float value);
  // Holds one reference to the model.
  void SetModel(VornObject* object);
  // Whether a draw would draw the model now.
  bool Visible() const;

  Matrix44 transform{};
  VornObject* model = nullptr;
  float alpha = 1.0f;
  uint32_t flags = 0;
  float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};

 protected:
  void ResetBase();
};

class CWorldMarker : public CWorldMarkerBase {
 public:
  CWorldMarker();
  ~CWorldMarker() override;
  void Reset() override;
  // Alpha and target alpha at once.
  void SetAlpha(float value) override;
  virtual void Update(float seconds);
  // Position and rest position; the velocity stops.
  void SetPosition(float x, float y, float z);
  // A unit axis and a speed in radians per second; an axis shorter than
  // 0.001 changes nothing.
  void SetSpin(float x, float y, float z, float speed);

  float fade_rate = 4.0f;
  float target_alpha = 1.0f;
  float turn_rate = 5.0f;
  Quaternion target_orientation{0.0f, 0.0f, 0.0f, 1.0f};
  float scale_rate = 4.0f;
  float target_scale = 1.0f;
  float further_rate = 10.0f;
  float slow_damping = 25.0f;
  float fast_damping = 100.0f;
  Vector3 rest_position{0.0f, 0.0f, 0.0f};
  Vector3 spin_axis{0.0f, 0.0f, 0.0f};
  float spin_speed = 0.0f;
  float spin_angle = 0.0f;
  Quaternion orientation{0.0f, 0.0f, 0.0f, 1.0f};
  float scale = 1.0f;
  Vector3 position{0.0f, 0.0f, 0.0f};
  Vector3 velocity{0.0f, 0.0f, 0.0f};
  Vector3 base_scale{1.0f, 1.0f, 1.0f};

 private:
  void ResetAnimation();
};
