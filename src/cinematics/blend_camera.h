#pragma once
// The blend camera: turns a cut between two cameras into a timed blend
// (rotations by spherical interpolation, positions and zoom linearly), and
// when asked leaves the priority slots once the blend is complete.
#include <cstdint>

#include "cinematics/camera.h"

class CBlendCamera : public CCamera {
 public:
  static constexpr uint8_t kRemoveWhenDone = 0x01;

  void Start(CCamera* from, CCamera* to, float blend_time, bool remove_when_done);
  void Stop();
  void Update(float step_seconds) override;
  bool OnReset() override;

  CFixedCamera snapshot;
  CCamera* from = nullptr;
  CCamera* to = nullptr;
  float progress = 0.0f;
  float rate = 0.0f;
  uint8_t blend_flags = 0;
};
