#pragma once
// The camera motion rig: moves an eye toward a goal with limited
// acceleration and speed, and turns the view through two eased angle
// channels. It keeps no time of its own; each operation takes its step.
#include <cstdint>

#include "core/math/math_types.h"

struct CameraAngleChannel {
  float goal = 0.0f;
  float current = 0.0f;
  float rate = 0.0f;
  float previous_goal = 0.0f;

  // The eased step toward the goal (angle gain, acceleration, braking,
  // maximum rate of the tuning record; goal rates above 15 rad/s ignored).
  void Update(float step_seconds);
  void Snap() {
    current = goal;
    previous_goal = goal;
    rate = 0.0f;
  }
};

// Moves `velocity` toward `wanted` by at most the acceleration step, or the
// braking step when it points against the change and is at least that long.
void StepRigVelocity(Vector3* velocity, const Vector3& wanted, float step_seconds);

class CCameraRig {
 public:
  CCameraRig() { Init(); }
  void Init();
  void Reset(const Vector3& position, float yaw, float pitch);
  void ResetFromMatrix(const Matrix44& matrix);
  void Snap();
  void Step(float step_seconds, bool avoidance_off);
  void Move(float step_seconds, bool avoidance_off);
  void Turn(float step_seconds);

  // The three steering passes on a wanted velocity.
  void SteerAroundTarget(Vector3* wanted) const;
  void SteerFromSides(Vector3* wanted) const;
  void LimitSpeed(Vector3* wanted) const;

  Vector3 Eye() const { return {matrix.m[12], matrix.m[13], matrix.m[14]}; }
  void SetEye(const Vector3& eye);
  void RebuildOrientation();

  Matrix44 matrix{};
  Vector3 goal{0.0f, 0.0f, 0.0f};
  Vector3 look_target{1.0f, 0.0f, 0.0f};
  CameraAngleChannel yaw;
  CameraAngleChannel pitch;
  Vector3 previous_goal{0.0f, 0.0f, 0.0f};
  Vector3 velocity{0.0f, 0.0f, 0.0f};
};
