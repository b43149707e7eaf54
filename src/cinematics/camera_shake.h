#pragma once
// The one camera shake: a position offset that wanders on a spring toward
// random targets, and while the shake has intensity a random rotation jolt
// each frame. Explosions raise it; it decays by itself. Its draws come from
// the camera generator.
#include <cstdint>

#include "core/math/math_types.h"

class CCamera;

class CCameraShake {
 public:
  static CCameraShake& Get();
  void Init();
  // intensity = max(intensity, shake scale x amount).
  void Raise(float amount);
  void Decay(float step_seconds);
  // active = (step > 0); decay; update.
  void Tick(float step_seconds);
  void Update(float step_seconds);
  // The camera's matrix with the shake applied.
  void Apply(const CCamera& camera, Matrix44* out);
  static void ApplyGlobal(const CCamera& camera, Matrix44* out) { Get().Apply(camera, out); }

  float intensity = 0.0f;
  Vector3 offset{0.0f, 0.0f, 0.0f};
  Vector3 velocity{0.0f, 0.0f, 0.0f};
  Vector3 target{0.0f, 0.0f, 0.0f};
  float timer = 0.0f;
  uint8_t active = 1;
};
