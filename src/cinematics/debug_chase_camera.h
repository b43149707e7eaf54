#pragma once
// The debug chase camera (controller 10): a development camera that chases a
// vehicle from behind and above, its distance and height set from the
// controller's sticks, whose stick values also steer the vehicle debug
// driver. Without a vehicle it spins in place 20 m up. It runs only while
// switched on (priority slot 6, the highest).
#include <cstddef>
#include <cstdint>

#include "cinematics/camera.h"

class CGameObject;

class CDebugChaseCamera : public CCamera {
 public:
  static constexpr float kDeadZone = 0.5f;
  static constexpr float kFactorBand = 0.3f;
  static constexpr float kHeightRate = 0.71428573f;
  static constexpr float kDistanceRate = 2.142857f;
  static constexpr float kLookJump = 35.0f;
  static constexpr float kEyeJump = 55.0f;
  // Entries of the debug axis list the sticks take.
  static constexpr size_t kAxisEntries = 6;

  CDebugChaseCamera() { OnReset(); }
  // OnReset only (the base's reset values stay), true.
  bool Reset() override { return OnReset(); }
  bool Clear() override { return OnReset(); }
  void Update(float step_seconds) override;
  bool OnReset() override;

  // The stick callback: entries 0, 2, 3, 4 and 5 of the debug axis list
  // (signed, full scale 32767) through the 0.5 dead zone.
  void ReadSticks(const int32_t* axes, size_t count);
  // The vehicle chased (by id; 0 spins the view in place).
  void SetVehicle(const CGameObject* vehicle);
  void ForgetObject(uint32_t id);
  // The dead zone: magnitude at most 0.5 gives 0, a larger one
  // (v - sign(v) x 0.5) x 2.
  static float DeadZone(float value);
  // The program-wide angle of the spin without a vehicle.
  static float spin_angle;

  float height_factor = 0.0f;
  Vector3 look_point{0.0f, 0.0f, 0.0f};
  Vector3 eye{0.0f, 0.0f, 0.0f};
  Vector3 previous_vehicle_position{0.0f, 0.0f, 0.0f};
  float distance_factor = 1.0f;
  float stick2 = 0.0f;  // changes the distance factor
  float stick3 = 0.0f;  // changes the height factor
  float stick0 = 0.0f;  // the debug driver's steering
  float stick4 = 0.0f;  // its throttle
  float stick5 = 0.0f;  // its brake
  uint8_t button_a = 0;
  uint8_t button_b = 0;
  uint8_t on = 0;
  uint32_t vehicle_id = 0;
};

// The debug driver's switch: the view shown is copied into the chase
// camera, controller 10 shows from slot 6 and the camera chases `vehicle`
// (none: the spin); switching off empties slot 6 and reselects.
void EnableDebugChaseCamera(const CGameObject* vehicle);
void DisableDebugChaseCamera();
