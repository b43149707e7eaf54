#pragma once
// The drive controller: follows a path (or drives straight at a point) by
// projecting the vehicle onto the path, looking ahead along it, steering at
// the look-ahead point and keeping a speed it can brake from in time. Its
// tuning is "[Tanks]" of "tanks.ini" (vehicle_drive_tuning.h). It works in
// the horizontal plane: every point it keeps has y 0.1.
#include <cstdint>
#include <vector>

#include "physics/vehicle_controller.h"

class CVehicleDriveController final : public CVehicleController {
 public:
  enum State : uint8_t { kIdle = 0, kStopping = 1, kDriving = 2, kTurningInPlace = 3, kBraking = 4 };
  static constexpr float kPlaneHeight = 0.1f;
  // The most path points a snapshot keeps.
  static constexpr int kMaxSavedPoints = 255;
  static constexpr int kMaxPreviewPoints = 9;
  static constexpr float kPreviewSpacing = 4.0f;

  explicit CVehicleDriveController(CPhysicalVehicle* rig);

  void Update(float dt) override;
  CVehicleDriveController* AsDriveController() override { return this; }
  int GetPreviewPoints(kit::Vec3* points, int max) override;
  bool Serialize(CBitStream& stream, int pass) override;

  // A new drive: at `target` along `path` (its points in order; none drives
  // straight at the target).
  void SetPath(kit::Vec3 target, const std::vector<kit::Vec3>& path);

  State GetState() const { return state_; }
  // Set by the vehicle path action to leave Braking when the target recedes.
  void SetState(State state);
  static const char* StateName(State state);
  kit::Vec3 Target() const { return target_; }
  const std::vector<kit::Vec3>& Path() const { return path_; }
  int SegmentStart() const { return segment_start_; }
  int SegmentEnd() const { return segment_end_; }
  kit::Vec3 ProjectedPoint() const { return projected_; }
  bool Following() const { return following_; }
  bool Reversing() const { return reversing_; }
  float HeadingError() const { return heading_error_; }
  float DistanceToGo() const { return distance_to_go_; }
  float Throttle() const { return throttle_; }
  float Steer() const { return steer_; }
  float extra_min_throttle = 0.0f;

  // The parts of an update, each on the controller's current values.
  float ComputeHeadingError() const;
  float RemainingPathLength() const;
  kit::Vec3 PointAlongPath(float distance) const;
  void FindClosestSegment();

 private:
  kit::Vec3 ChassisPosition() const;
  kit::Vec3 ChassisAxis(int row) const;
  kit::Vec3 ChassisVelocity() const;
  void UpdatePath();
  bool ConsiderReversing();
  void SteerOutput();
  void SpeedControl();
  float BrakingDistance() const;
  float BrakingSpeed() const;
  float PathTargetSpeed();
  float DirectTargetSpeed();
  void ThrottleFromSpeed();
  void EnterIdle();

  kit::Vec3 target_{};
  std::vector<kit::Vec3> path_;
  // Indexes into the path (-1: none). The current segment runs from the
  // projected point to the end's point.
  int segment_start_ = -1;
  int segment_end_ = -1;
  kit::Vec3 projected_{};
  kit::Vec3 look_ahead_{};
  bool new_path_ = false;
  bool following_ = false;
  bool reversing_ = true;
  float desired_speed_ = 0.0f;
  float signed_speed_ = 0.0f;
  float distance_to_go_ = 0.0f;
  float heading_error_ = 0.0f;
  State state_ = kIdle;
  float throttle_ = 0.0f;
  float steer_ = 0.0f;
};
