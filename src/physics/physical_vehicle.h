#pragma once
// The vehicle's physics rig: the kit's vehicle model over the vehicle's
// chassis body, with the game's own steering and suspension and the wheels'
// ray casts (vehicle_wheel_collide.h). Every setting handed to the kit is
// fixed here; all driving comes in through the 16-bit DriveCommand.
//
// Chassis axes: x forward, y up, z right. The description gives top speeds
// in miles per hour, steering angles in degrees and engine speeds in rpm.
#include <cstdint>
#include <string>
#include <vector>

#include "physics/vehicle_description.h"
#include "platform/physics/kit_vehicle.h"

class CBitStream;
class CVehicle;
class CVehicleChassisAction;
class CVehicleController;
class CVehicleDriveController;
class CVehicleWheelCollide;

// Two bytes: byte 0 bits 0-6 the steering (signed 7 bits, input = steering
// / 60); byte 1 bits 0-5 the throttle (signed 6 bits, positive accelerates,
// negative brakes or reverses), bit 6 full power (else the throttle counts
// 0.4), bit 7 the handbrake.
struct DriveCommand {
  uint8_t bytes[2] = {0x00, 0x80};

  static DriveCommand Make(int steering, int throttle, bool full_power, bool handbrake);
  static DriveCommand Stop() { return {}; }
  int Steering() const;  // -64..63
  int Throttle() const;  // -32..31
  bool FullPower() const { return (bytes[1] & 0x40) != 0; }
  bool Handbrake() const { return (bytes[1] & 0x80) != 0; }
  // The steering input (-1.07..1.05) and the throttle input (-1..1, scaled).
  float SteeringInput() const { return static_cast<float>(Steering()) / 60.0f; }
  float ThrottleInput() const;
  uint16_t Raw() const { return static_cast<uint16_t>(bytes[0] | bytes[1] << 8); }
  // 18 bits: steering and throttle in 8 bits each (sign-extended), full
  // power, handbrake; a read keeps the low 7 and 6 bits.
  void Serialize(CBitStream& stream, bool write);
};

class CPhysicalVehicleSteering final : public kit::VehicleSteering {
 public:
  bool turn_in_place = false;
  float max_angle = 0.0f;         // rad
  float full_steer_speed = 0.0f;  // m/s
  bool wheel_steers[kit::kVehicleWheels] = {true, true, false, false};
  bool wheel_inverted[kit::kVehicleWheels] = {false, false, false, false};

  void CalcSteering(const kit::StepInfo& info, const kit::VehicleInstance& instance,
                    const kit::VehicleFilteredInput& input, float* main_angle, float* wheel_angles) override;
  // The main angle for a filtered steering input at a forward speed (m/s).
  float CalcMainSteeringAngle(float filtered_steering, float forward_speed) const;
  // The wheels' angles for a main angle.
  void WheelAngles(float main_angle, float* wheel_angles) const;
};

struct VehicleSpring {
  float strength = 0.0f;
  float damping_1 = 0.0f;
  float damping_2 = 0.0f;
};

class CPhysicalVehicleSuspension final : public kit::VehicleSuspension {
 public:
  VehicleSpring springs[kit::kVehicleWheels];
  // The wheels' radii (the compression stop scales with them).
  float radii[kit::kVehicleWheels] = {};

  void CalcSuspensionForces(float dt, const kit::VehicleInstance& instance, const kit::VehicleWheelContact* contacts,
                            float* forces) override;
  // One wheel's force for a chassis mass m.
  float WheelForce(int wheel, const kit::VehicleWheelContact& contact, float dt, float mass) const;
};

// The description's derived settings.
// Full-steer speed: 0.6 of the top speed in metres per second.
float FullSteerSpeed(float top_speed_mph);
// The engine's speed at top speed over the wheels' speed then.
float PrimaryTransmissionRatio(float max_rpm, float top_speed_mph, float front_wheel_radius);
// Wheel i's share of the engine's torque.
float WheelTorqueShare(int wheel);

class CPhysicalVehicle {
 public:
  explicit CPhysicalVehicle(CVehicle* vehicle = nullptr) : vehicle_(vehicle) {}
  ~CPhysicalVehicle() { Destroy(); }
  CPhysicalVehicle(const CPhysicalVehicle&) = delete;
  CPhysicalVehicle& operator=(const CPhysicalVehicle&) = delete;

  // Builds the rig over `chassis` (a dynamic body, in `world` or not yet).
  // A description the rig cannot drive is refused (false, `why` naming the
  // fault) and nothing is built.
  bool Build(const VehiclePhysicsDescription& description, kit::RigidBody* chassis, std::string* why);
  // Takes the rig out of its world and releases every kit object.
  void Destroy();
  // Inside Destroy: a controller going now leaves the chassis as it is.
  bool Destroying() const { return destroying_; }
  bool IsBuilt() const { return instance_ != nullptr; }

  // Puts the instance and the phantom into the chassis's world / takes them
  // out (each only when not already so).
  void AddToWorld(kit::World* world);
  void RemoveFromWorld();

  // Writes the command into the kit's driver input; a throttle axis above
  // 0.01 wakes the chassis.
  void ApplyDriveCommand(DriveCommand command);
  DriveCommand LastCommand() const { return last_command_; }
  // The command's steering, throttle and handbrake as the kit's driver
  // input, waking nothing (a load puts back the input a save left).
  void SetDriverInput(DriveCommand command);

  // The frame's step: a chassis the world border fixed starts the vehicle's
  // destruction; the controller (if any) drives, else a chassis asleep for
  // more than kAnchorRestSeconds is anchored.
  void Update(float dt);
  // The chassis action, every physics step: a creeping vehicle is held
  // still, a fast one capped to the speed limit (horizontally).
  void HoldAndLimit();
  // Drives at `target` along the points of `path` (none: straight at the
  // target), reusing the drive controller when there is one.
  CVehicleDriveController* DriveAlongPath(kit::Vec3 target, const std::vector<kit::Vec3>& path);
  CVehicleController* Controller() const { return controller_; }
  // Replaces (deleting) the current controller; null removes it.
  void SetController(CVehicleController* controller);
  // The controller's destructor lets go of the rig's pointer.
  void ForgetController(const CVehicleController* controller) {
    if (controller_ == controller) controller_ = nullptr;
  }
  // Mission scripts' stop: the stop command, then no controller.
  void Stop();
  // Lets go of the rest's anchor (a drive from outside the controllers).
  void ReleaseAnchor() { ReleaseChassisAnchor(); }
  bool Anchored() const { return anchored_; }
  void SetAnchored(bool anchored) { anchored_ = anchored; }
  float RestTime() const { return rest_time_; }
  static constexpr float kAnchorRestSeconds = 4.0f;
  // The driving state with the vehicle (passes 4 and 5): the last command,
  // anchored, rest time, the kit's run state (gear, engine, steering, the
  // wheels' spin and suspension) and the controller with its kind. False
  // when a read is refused (an unknown controller kind, a gear out of range
  // or a value that is not finite, a share cut short).
  bool Serialize(CBitStream& stream, int pass);
  // The fixed part of that share: the command (18), anchored (1), rest time
  // (32), the run state (8 + 3 * 32 + 4 * (6 * 32 + 1)) and the controller
  // flag (1).
  static constexpr uint32_t kSavedDrivingStateBits = 18 + 1 + 32 + (8 + 3 * 32 + 4 * (6 * 32 + 1)) + 1;
  // A controller of a saved kind (1 stream player, 3 drive controller), or
  // null for any other.
  CVehicleController* ReadController(CBitStream& stream, int pass);
  // The chassis's world transform; places it from a matrix whose rotation
  // is made orthonormal first (rows: x, y, z axes; translation).
  void SetChassisTransform(const kit::Transform& transform);

  const VehiclePhysicsDescription& Description() const { return description_; }
  kit::RigidBody* Chassis() const { return chassis_; }
  kit::VehicleInstance* Instance() const { return instance_; }
  CPhysicalVehicleSteering* Steering() const { return steering_; }
  CPhysicalVehicleSuspension* Suspension() const { return suspension_; }
  CVehicleWheelCollide* WheelCollide() const { return wheel_collide_; }
  CVehicle* Vehicle() const { return vehicle_; }
  float SpeedLimitKmh() const { return speed_limit_; }

  // The chassis's transform, and a driven wheel's (side 0 left, 1 right;
  // axle 0 front, 1 rear).
  kit::Transform GetChassisTransform() const;
  kit::Transform GetWheelTransform(int side, int axle) const;

 private:
  void SetupVehicleData(kit::VehicleData& data) const;
  void SetupComponents();
  void SetupSteering();
  void SetupTransmission();
  void SetupBrake();
  void SetupSuspension();
  void CreateChassisAction();
  void AddChassisActionToWorld(kit::World* world);
  void RemoveChassisActionFromWorld();
  void ReleaseChassisAction();
  void ReleaseChassisAnchor();

  CVehicle* vehicle_;
  VehiclePhysicsDescription description_;
  kit::RigidBody* chassis_ = nullptr;
  kit::VehicleInstance* instance_ = nullptr;
  CPhysicalVehicleSteering* steering_ = nullptr;
  CPhysicalVehicleSuspension* suspension_ = nullptr;
  CVehicleWheelCollide* wheel_collide_ = nullptr;
  float speed_limit_ = 1000.0f;
  DriveCommand last_command_;
  CVehicleController* controller_ = nullptr;
  CVehicleChassisAction* chassis_action_ = nullptr;
  bool anchored_ = false;
  float rest_time_ = 0.0f;
  bool destroying_ = false;
};
