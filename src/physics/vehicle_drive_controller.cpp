/*
 * Turns a path or a single target into one steering and throttle command per update. Update runs a
 * fixed chain: take over a new path, project the vehicle onto it and move target_ to the
 * look-ahead point, measure the heading error, choose forward or reverse, then either turn in
 * place or steer and control speed. The steps hand their results on through members, so their
 * order matters. Stopping leads to Idle once the vehicle is nearly still, and Idle sends no
 * commands until the state is changed from outside.
 */
#include "physics/vehicle_drive_controller.h"

#include <cmath>

#include "core/debug/log.h"
#include "core/serial/bit_stream.h"
#include "physics/physical_vehicle.h"
#include "physics/physics_body.h"
#include "physics/physics_manager.h"
#include "physics/vehicle.h"
#include "physics/vehicle_drive_tuning.h"
#include "platform/physics/kit_body.h"

namespace {

constexpr float kPi = 3.1415927f;
// A projection this far (squared) from the vehicle is never taken.
constexpr float kFarthestProjection = 10000.0f;
constexpr float kArrivalDistance = 0.1f;
constexpr float kStoppedSpeedSquared = 0.01f;
constexpr float kMovingAwaySpeed = 0.1f;
// Turning in place starts above 60 degrees but goes on down to 0.05 rad, about 3 degrees; the gap
// keeps the state from flickering around one limit.
constexpr float kStartTurnAngle = kPi / 3.0f;
constexpr float kKeepTurningAngle = 0.05f;

kit::Vec3 Flat(kit::Vec3 v) { return {v.x, 0.0f, v.z}; }
// The unit vector, or the null vector for a degenerate one.
kit::Vec3 Unit(kit::Vec3 v) {
  const float length = kit::Length(v);
  return length > 0.0f ? v * (1.0f / length) : kit::Vec3{0.0f, 0.0f, 0.0f};
}
float LengthSquared(kit::Vec3 v) { return kit::Dot(v, v); }
float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
// A drive command's field from a share of full steering or throttle; a
// share that is no number (as a tuning of extremes can make one) is none.
int CommandField(float share, float full) {
  // Clamp lets a NaN through and converting one to int is undefined, so it is caught first. The
  // cast drops the fraction: 0.99 * 30 gives 29.
  return std::isnan(share) ? 0 : static_cast<int>(Clamp(share, -1.0f, 1.0f) * full);
}
kit::Vec3 OnPlane(kit::Vec3 v) { return {v.x, CVehicleDriveController::kPlaneHeight, v.z}; }

void WritePoint(CBitStream& stream, kit::Vec3 p) {
  stream.WriteFloat(p.x);
  stream.WriteFloat(p.y);
  stream.WriteFloat(p.z);
}
kit::Vec3 ReadPoint(CBitStream& stream) {
  kit::Vec3 p;
  p.x = stream.ReadFloat();
  p.y = stream.ReadFloat();
  p.z = stream.ReadFloat();
  return p;
}

}  // namespace

CVehicleDriveController::CVehicleDriveController(CPhysicalVehicle* rig) : CVehicleController(rig, kKindDrive) {}

const char* CVehicleDriveController::StateName(State state) {
  static const char* const kNames[] = {"Idle", "Stopping", "Driving", "TurningInPlace", "Braking"};
  return state <= kBraking ? kNames[state] : "?";
}

void CVehicleDriveController::SetState(State state) {
  if (state == state_) return;
  const CVehicle* vehicle = Rig() != nullptr ? Rig()->Vehicle() : nullptr;
  LOG_INFO(logcat::kPhysics, "vehicle %08X drive controller: %s -> %s", vehicle != nullptr ? vehicle->NameHash() : 0u,
           StateName(state_), StateName(state));
  state_ = state;
}

void CVehicleDriveController::SetPath(kit::Vec3 target, const std::vector<kit::Vec3>& path) {
  target_ = OnPlane(target);
  // The segment indexes still belong to the old path until the next Update sees this flag and
  // resets them.
  new_path_ = true;
  SetState(kDriving);
  path_.clear();
  path_.reserve(path.size());
  for (const kit::Vec3& p : path) path_.push_back(OnPlane(p));
}

kit::Vec3 CVehicleDriveController::ChassisPosition() const {
  const kit::RigidBody* chassis = Rig()->Chassis();
  return chassis != nullptr ? OnPlane(chassis->GetPosition()) : kit::Vec3{};
}

kit::Vec3 CVehicleDriveController::ChassisAxis(int row) const {
  const kit::RigidBody* chassis = Rig()->Chassis();
  return chassis != nullptr ? chassis->GetTransform().rotation.rows[row] : kit::Vec3{};
}

kit::Vec3 CVehicleDriveController::ChassisVelocity() const {
  const kit::RigidBody* chassis = Rig()->Chassis();
  return chassis != nullptr ? chassis->GetLinearVelocity() : kit::Vec3{};
}

// Signed angle in radians from the direction of travel to target_: positive to the left, negative
// to the right. acos yields the size alone, so the sign comes from the nearer side axis: a target
// straight to the right has to_left = pi and to_right = 0, giving -pi/2. Reversing flips both
// axes, as if the rear were the nose. The clamps keep rounding from pushing acos out of its range.
float CVehicleDriveController::ComputeHeadingError() const {
  const kit::Vec3 d = Unit(Flat(target_ - ChassisPosition()));
  const float sign = reversing_ ? -1.0f : 1.0f;
  const kit::Vec3 f = Unit(Flat(ChassisAxis(0) * sign));
  const kit::Vec3 r = Unit(Flat(ChassisAxis(2) * sign));
  const float magnitude = std::acos(Clamp(kit::Dot(d, f), -1.0f, 1.0f));
  const float to_left = std::acos(Clamp(kit::Dot(d, -r), -1.0f, 1.0f));
  const float to_right = std::acos(Clamp(kit::Dot(d, r), -1.0f, 1.0f));
  return to_left > to_right ? -magnitude : magnitude;
}

void CVehicleDriveController::FindClosestSegment() {
  const kit::Vec3 p = ChassisPosition();
  const float fudge = g_driveTuning.project_fudge_factor;
  float best = kFarthestProjection;
  int best_start = -1;
  kit::Vec3 best_point{};
  // The search begins at the current segment, so progress is not undone where the path passes
  // close to an earlier part of itself.
  for (int i = segment_start_ < 0 ? 0 : segment_start_; i + 1 < static_cast<int>(path_.size()); ++i) {
    const kit::Vec3 a = path_[i];
    const kit::Vec3 b = path_[i + 1];
    const float length = kit::Length(b - a);
    const kit::Vec3 direction = Unit(b - a);
    const kit::Vec3 q = a + direction * kit::Dot(p - a, direction);
    // q lies on the segment's endless line, and this test limits its overshoot. With length 10 and
    // fudge 2 the reach is 12: a point 1 past b is 11 from a and counts, one 3 past b is 13 away
    // and does not.
    const float reach = (length + fudge) * (length + fudge);
    if (!(LengthSquared(a - q) < reach && LengthSquared(b - q) < reach)) continue;
    const float distance = LengthSquared(q - p);
    if (distance < best) {
      best = distance;
      best_start = i;
      best_point = q;
    }
  }
  // With nothing in range the previous segment and projection stay in use.
  if (best_start < 0) return;
  segment_start_ = best_start;
  segment_end_ = best_start + 1;
  projected_ = best_point;
}

kit::Vec3 CVehicleDriveController::PointAlongPath(float distance) const {
  if (segment_end_ < 0 || segment_end_ >= static_cast<int>(path_.size()))
    return segment_start_ >= 0 && segment_start_ < static_cast<int>(path_.size()) ? path_[segment_start_] : target_;
  kit::Vec3 from = projected_;
  int end = segment_end_;
  float left = distance;
  // Spends the distance piece by piece: with 3 left to the segment's end, a distance of 5 ends 2
  // into the next segment. Beyond the last point it is cut to that point.
  for (;;) {
    const float piece = kit::Length(path_[end] - from);
    if (piece >= left) break;
    if (end + 1 >= static_cast<int>(path_.size())) {
      left = piece;
      break;
    }
    left -= piece;
    from = path_[end];
    ++end;
  }
  return from + Unit(path_[end] - from) * left;
}

float CVehicleDriveController::RemainingPathLength() const {
  if (segment_end_ < 0 || segment_end_ >= static_cast<int>(path_.size())) return 0.0f;
  float length = kit::Length(path_[segment_end_] - projected_);
  for (int i = segment_end_; i + 1 < static_cast<int>(path_.size()); ++i) length += kit::Length(path_[i + 1] - path_[i]);
  return length;
}

int CVehicleDriveController::GetPreviewPoints(kit::Vec3* points, int max) {
  const int count = max < kMaxPreviewPoints ? (max < 0 ? 0 : max) : kMaxPreviewPoints;
  // Nine points reach 32 ahead of the projected point; past the path's end they repeat its last
  // point.
  for (int i = 0; i < count; ++i) points[i] = PointAlongPath(kPreviewSpacing * static_cast<float>(i));
  return count;
}

void CVehicleDriveController::UpdatePath() {
  if (segment_end_ < 0) {
    look_ahead_ = segment_start_ >= 0 ? path_[segment_start_] : target_;
  } else {
    FindClosestSegment();
    look_ahead_ = PointAlongPath(g_driveTuning.min_look_ahead);
  }
  distance_to_go_ = RemainingPathLength();
  // From here on target_ is the look-ahead point, against which heading and braking direction are
  // measured, while distance_to_go_ covers the whole rest of the path.
  target_ = look_ahead_;
}

// Returns whether the direction changed, which makes heading_error_ out of date. Far from the goal
// the vehicle goes forward; nearby it flips when the error exceeds the limit for its current
// direction. A flip turns an error of 150 degrees into one of 30 on the other side.
bool CVehicleDriveController::ConsiderReversing() {
  const DriveTuning& t = g_driveTuning;
  if (distance_to_go_ > t.max_backup_dist) {
    if (!reversing_) return false;
    reversing_ = false;
    return true;
  }
  const float limit = reversing_ ? t.backup_angle : t.no_backup_angle;
  if (!(std::fabs(heading_error_) > limit)) return false;
  reversing_ = !reversing_;
  desired_speed_ = -desired_speed_;
  signed_speed_ = -signed_speed_;
  return true;
}

void CVehicleDriveController::SteerOutput() {
  const DriveTuning& t = g_driveTuning;
  const float sr = reversing_ ? -1.0f : 1.0f;
  // Beyond max_steer_angle the steering is at full lock, below it proportional. With
  // steer_multiplier 1 and max_steer_angle 0.5, an error of 0.25 gives -0.5 going forward and +0.5
  // in reverse.
  if (std::fabs(heading_error_) > t.max_steer_angle)
    steer_ = sr * (heading_error_ > 0.0f ? -1.0f : 1.0f);
  else
    steer_ = -(t.steer_multiplier / t.max_steer_angle) * sr * heading_error_;
}

float CVehicleDriveController::BrakingDistance() const {
  const kit::Vec3 v = Unit(Flat(ChassisVelocity()));
  const kit::Vec3 d = Unit(Flat(target_ - ChassisPosition()));
  // acceptable_brake_angle is compared with a dot product of unit vectors, so it acts as a cosine:
  // motion too far off the target's direction yields no braking distance.
  if (kit::Dot(v, d) < g_driveTuning.acceptable_brake_angle) return 0.0f;
  return g_driveTuning.max_pretty_decel > 0.0f
             ? signed_speed_ * signed_speed_ / (2.0f * g_driveTuning.max_pretty_decel)
             : 0.0f;
}

float CVehicleDriveController::BrakingSpeed() const {
  // The inverse of BrakingDistance: with a deceleration of 5, 10 to go allows a speed of 10 and
  // 2.5 to go allows 5.
  const float v2 = 2.0f * g_driveTuning.max_pretty_decel * distance_to_go_;
  return v2 > 0.0f ? std::sqrt(v2) : 0.0f;
}

float CVehicleDriveController::PathTargetSpeed() {
  const float v = DirectTargetSpeed();
  return v < g_driveTuning.max_speed ? v : g_driveTuning.max_speed;
}

float CVehicleDriveController::DirectTargetSpeed() {
  // Braking latches: once entered, the speed follows the falling curve, even if the braking
  // distance drops below what is left again.
  if (state_ != kBraking) {
    if (!(BrakingDistance() > distance_to_go_)) return g_driveTuning.max_speed;
    SetState(kBraking);
  }
  return BrakingSpeed();
}

void CVehicleDriveController::ThrottleFromSpeed() {
  const DriveTuning& t = g_driveTuning;
  const float sd = reversing_ ? -1.0f : 1.0f;
  // On or off, not proportional: gas until the desired speed is exceeded, or counter-throttle
  // until the speed is below it. Speeds run along the direction of travel; sd converts to the
  // vehicle's own forward sense.
  if (state_ != kBraking)
    throttle_ = desired_speed_ < signed_speed_ ? 0.0f : sd * t.max_gas_accel;
  else
    throttle_ = signed_speed_ < desired_speed_ ? 0.0f : -sd * t.brake_multiplier * t.max_pretty_decel;
}

void CVehicleDriveController::SpeedControl() {
  const kit::Vec3 velocity = ChassisVelocity();
  const kit::Vec3 axis = ChassisAxis(0) * (reversing_ ? -1.0f : 1.0f);
  signed_speed_ = kit::Length(velocity);
  if (kit::Dot(velocity, axis) < 0.0f) signed_speed_ = -signed_speed_;
  if (distance_to_go_ < kArrivalDistance) {
    new_path_ = false;
    following_ = false;
    extra_min_throttle = 0.0f;
    SetState(kStopping);
    return;
  }
  if (following_)
    desired_speed_ = state_ != kTurningInPlace && distance_to_go_ <= g_driveTuning.max_speed_brake_dist
                         ? PathTargetSpeed()
                         : g_driveTuning.max_speed;
  else
    desired_speed_ = DirectTargetSpeed();
  ThrottleFromSpeed();
}

void CVehicleDriveController::EnterIdle() {
  CPhysicalVehicle* rig = Rig();
  if (!rig->Anchored()) {
    CPhysicsManager::Get().AnchorBody(CPhysicsBody::FromEntity(rig->Chassis()));
    rig->SetAnchored(true);
  }
  SetState(kIdle);
}

void CVehicleDriveController::Update(float) {
  g_driveTuning.Derive();
  const DriveTuning& t = g_driveTuning;
  if (state_ == kIdle) return;
  CPhysicalVehicle* rig = Rig();
  if (state_ == kStopping) {
    // Stop goes out in this update too, the last command before Idle falls silent.
    if (LengthSquared(ChassisVelocity()) < kStoppedSpeedSquared) EnterIdle();
    rig->ApplyDriveCommand(DriveCommand::Stop());
    return;
  }
  if (new_path_) {
    segment_start_ = path_.empty() ? -1 : 0;
    segment_end_ = path_.size() > 1 ? 1 : -1;
    if (!path_.empty()) projected_ = path_[0];
    new_path_ = false;
    // Without a point the drive goes straight at the target.
    following_ = !path_.empty();
  }
  if (following_) UpdatePath();
  heading_error_ = ComputeHeadingError();
  if (!following_) distance_to_go_ = kit::Length(Flat(target_ - ChassisPosition()));
  if (ConsiderReversing()) heading_error_ = ComputeHeadingError();
  CPhysicalVehicleSteering* steering = rig->Steering();
  const float turn_threshold = state_ == kTurningInPlace ? kKeepTurningAngle : kStartTurnAngle;
  if (std::fabs(heading_error_) > turn_threshold && distance_to_go_ > t.almost_there_stop_turning) {
    SetState(kTurningInPlace);
    if (steering != nullptr) steering->turn_in_place = true;
    steer_ = heading_error_ > 0.0f ? -1.0f : 1.0f;
    // Slows as the nose comes round: at half of max_steer_angle the throttle is half of
    // max_speed_turn_in_place.
    const float share = t.max_steer_angle > 0.0f ? std::fabs(heading_error_) / t.max_steer_angle : 1.0f;
    throttle_ = t.max_speed_turn_in_place * (share < 1.0f ? share : 1.0f);
  } else {
    if (state_ == kTurningInPlace) SetState(kDriving);
    if (steering != nullptr) steering->turn_in_place = false;
    if (distance_to_go_ > t.almost_there_stop_turning) SteerOutput();
    SpeedControl();
  }
  const float least = extra_min_throttle > t.min_throttle ? extra_min_throttle : t.min_throttle;
  // Lifts a weak throttle and keeps its sign: with a minimum of 0.2, -0.05 becomes -0.2. Exactly 0
  // is left alone so that coasting stays possible.
  if (throttle_ != 0.0f && std::fabs(throttle_) < least) throttle_ = throttle_ > 0.0f ? least : -least;
  bool handbrake = false;
  if (state_ == kDriving) {
    const kit::Vec3 v = Unit(Flat(ChassisVelocity()));
    const kit::Vec3 d = Unit(Flat(target_ - ChassisPosition()));
    // Rolling away from the target is checked with the handbrake before driving on. A vehicle at
    // rest has a null direction and a dot product of 0, so it can start.
    if (kit::Dot(v, d) < 0.0f && std::fabs(signed_speed_) > kMovingAwaySpeed) {
      throttle_ = 0.0f;
      handbrake = true;
    }
  }
  const int steering_field = CommandField(steer_, 60.0f);
  const int throttle_field = CommandField(throttle_, 30.0f);
  rig->ApplyDriveCommand(DriveCommand::Make(steering_field, throttle_field, false, handbrake));
}

// Pass 4 saves and pass 5 loads, in the same field order; other passes do nothing and succeed.
bool CVehicleDriveController::Serialize(CBitStream& stream, int pass) {
  if (pass == 4) {
    WritePoint(stream, target_);
    const int count = static_cast<int>(path_.size()) < kMaxSavedPoints ? static_cast<int>(path_.size()) : kMaxSavedPoints;
    stream.WriteBits(static_cast<uint32_t>(count), 8);
    for (int i = 0; i < count; ++i) WritePoint(stream, path_[i]);
    // An index the saved points do not reach is saved as none.
    const auto index = [count](int i) { return i >= 0 && i < count ? static_cast<uint32_t>(i) : 0u; };
    stream.WriteBits(index(segment_start_), 8);
    stream.WriteBits(index(segment_end_), 8);
    stream.WriteBool(new_path_);
    stream.WriteBool(following_);
    stream.WriteBits(state_, 8);
    WritePoint(stream, projected_);
    return true;
  }
  if (pass != 5) return true;
  if (BitsLeftIn(stream) < 96 + 8) return false;
  target_ = ReadPoint(stream);
  const int count = static_cast<int>(stream.ReadBits(8));
  // Checked before path_ is touched: 2 points need 192 bits plus 122 for the fixed fields.
  if (BitsLeftIn(stream) < static_cast<uint32_t>(count) * 96u + 8 + 8 + 2 + 8 + 96) return false;
  path_.clear();
  for (int i = 0; i < count; ++i) path_.push_back(ReadPoint(stream));
  const int start = static_cast<int>(stream.ReadBits(8));
  const int end = static_cast<int>(stream.ReadBits(8));
  segment_start_ = start < count ? start : -1;
  // An end at or before the start is no segment (never a drive back to the
  // path's start).
  segment_end_ = segment_start_ >= 0 && end > start && end < count ? end : -1;
  new_path_ = stream.ReadBool();
  following_ = stream.ReadBool();
  const uint32_t state = stream.ReadBits(8);
  projected_ = ReadPoint(stream);
  // Refused before the cast, so that state_ keeps to the five known values.
  if (state > kBraking) return false;
  state_ = static_cast<State>(state);
  return true;
}
