#pragma once
// The fly-to camera: the flight from the previous view to a new one after a
// change of unit. Until its flight is built every transition is a cut
// (ClassifyTransition answers 4) and no flight starts.
#include <cstdint>

#include "cinematics/camera.h"

class CFlyToCamera : public CFixedCamera {
 public:
  // The fly-to camera of the camera system.
  static CFlyToCamera& Get();
  // Empties the slot it owns, reselects, forgets its destination, goes
  // idle and clears its active flag.
  void Stop();
  bool IsRunning() const { return IsActive() && destination != nullptr && state != 0; }
  // The kind of transition between two views: 4 is a cut.
  static int32_t ClassifyTransition(const Matrix44& from, const Matrix44& to, float nearDistance,
                                    float midDistance, float farDistance);
  void Start(CCamera* destination, const CCamera& from, uint32_t object_id, int32_t slot, int32_t kind);
  bool OnReset() override;

  CCamera* destination = nullptr;
  int32_t state = 0;
  int32_t own_slot = 0;
  // Mirrors the active flag for callers that read it as a byte.
  uint8_t active = 0;
};
