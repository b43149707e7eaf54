#pragma once
// The fly-to camera: the flight from the previous view to a destination
// camera after a change of unit, so that the change reads as a flight rather
// than a cut. A motion rig carries the eye toward the destination while the
// view looks at the unit; near the end the blend camera takes over into the
// destination and the flight ends. The unit is held by object id and looked
// up at each step (a gone unit means looking ahead).
#include <cstdint>

#include "cinematics/camera.h"
#include "cinematics/camera_rig.h"

class CFlyToCamera : public CCamera {
 public:
  // Transition modes.
  static constexpr int32_t kModeFly = 0;
  static constexpr int32_t kModeFlyWithoutUnit = 1;
  static constexpr int32_t kModeTurnThenFly = 2;
  static constexpr int32_t kModeFreeFlight = 3;
  static constexpr int32_t kModeCut = 4;
  static constexpr int32_t kModeTurnThenCut = 5;
  // States.
  static constexpr int32_t kIdle = 0;
  static constexpr int32_t kTurnThenFly = 1;
  static constexpr int32_t kTurnThenCut = 2;
  static constexpr int32_t kFlying = 3;
  static constexpr int32_t kFreeFlight = 4;
  static constexpr int32_t kFinishing = 5;
  static constexpr int32_t kFlyingWithoutUnit = 6;

  // The fly-to camera of the camera system.
  static CFlyToCamera& Get();
  // The time not yet stepped, shared by the program (0 at each level start).
  static float& Leftover();
  static void ResetSharedState();

  // Empties the slot it owns, reselects, forgets its destination, goes
  // idle and clears its active flag.
  void Stop();
  bool IsRunning() const { return IsActive() && destination != nullptr && state != kIdle; }
  // The kind of transition from the view `from` to the view `to` (modes
  // above; kModeCut means no flight).
  static int32_t ClassifyTransition(const Matrix44& from, const Matrix44& to, float nearDistance,
                                    float midDistance, float farDistance);
  // Begins a flight from the view of `from` to `destination` looking at the
  // object of `unit_id`, shown from priority slot `slot`.
  void Start(CCamera* destination, const CCamera& from, uint32_t unit_id, int32_t slot, int32_t mode);
  // Fixed sub-steps of at most 0.01 s over the shared leftover.
  void Update(float step_seconds) override;
  bool OnReset() override;
  // One sub-step of the flight.
  void StateStep(float step_seconds);
  void ForgetObject(uint32_t id) {
    if (unit_id == id) unit_id = 0;
  }

  CCameraRig rig;
  uint32_t unit_id = 0;
  CCamera* destination = nullptr;
  int32_t state = kIdle;
  int32_t own_slot = 2;
  uint8_t handed_over = 0;
  // The nearest the eye has come to the destination, and the flying time
  // since it last came nearer by the progress step: a flight held at
  // scenery it cannot pass hands over instead of pressing on.
  float nearest_distance = 0.0f;
  float stalled_seconds = 0.0f;
  // Mirrors the active flag for callers that read it as a byte.
  uint8_t active = 0;

 private:
  void SetState(int32_t next);
  void FlyStep(float step_seconds);
  void KeepClear();
  bool PathAheadBlocked(float length) const;
  bool HandleBlock();
  bool Arrived() const;
  // True once the eye has not come nearer the destination for the stall
  // time.
  bool Stalled(float step_seconds);
  void HandOver();
  void SetEye(const Vector3& eye);
};
