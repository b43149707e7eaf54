#pragma once
// The kit's vehicle model: a raycast vehicle over one dynamic chassis body.
//
// A VehicleInstance is an action of the world. Once per sub-step it filters
// the driver's input, asks the steering component for the wheels' angles,
// places the four wheels' rays, asks the wheel-collide component for one
// contact per wheel, asks the suspension component for the spring forces,
// runs the engine, the transmission and the brakes, the aerodynamics and the
// spin damper, works out the tyres' friction (side and rolling impulses at
// the contact points, as a raycast vehicle does) and applies every impulse
// to the chassis and to the bodies the wheels stand on. The game supplies
// the steering, suspension and wheel-collide components; the kit supplies
// the rest. Everything is float32 per operation and in creation order, so a
// step gives the same bits wherever the same build runs.
//
// Chassis axes: x forward, y up, z right (the vehicle data may name others).
// Each wheel's ray runs from its hardpoint along its suspension direction
// for rest length + radius.
#include <cstdint>

#include "platform/physics/kit_math.h"
#include "platform/physics/kit_memory.h"
#include "platform/physics/kit_world.h"

namespace kit {

inline constexpr int kVehicleWheels = 4;
inline constexpr int kVehicleGears = 4;

class VehicleInstance;

// One wheel's settings (in the order the vehicle data takes them).
struct VehicleWheelSettings {
  float radius = 0.4f;
  float mass = 10.0f;
  float width = 0.2f;
  float friction = 1.5f;
  // Extra friction in proportion to the sliding speed.
  float viscosityFriction = 0.05f;
  // The most the friction coefficient grows to with sliding.
  float maxFriction = 3.0f;
  // The slip angle (rad) at which the tyre gives way sideways.
  float slipAngle = 0.1f;
  // The most acceleration the wheel may give the body it stands on.
  float maxContactBodyAcceleration = 20.0f;
  int axle = 0;
};

struct VehicleData {
  Vec3 gravity{0.0f, -9.0f, 0.0f};
  Vec3 up{0.0f, 1.0f, 0.0f};
  Vec3 forward{1.0f, 0.0f, 0.0f};
  Vec3 right{0.0f, 0.0f, 1.0f};
  // How much of the friction's torque reaches the chassis about its forward,
  // right and up axes.
  float torqueRollFactor = 0.25f;
  float torquePitchFactor = 0.5f;
  float torqueYawFactor = 0.35f;
  // Extra yaw torque with steering (a share of the side impulses' torque).
  float extraTorqueFactor = -0.5f;
  // Below this speed (m/s) the rolling friction holds the vehicle still.
  float maxVelocityForPositionalFriction = 10.0f;
  // The chassis's inertia per kilogram about its up, forward and right axes.
  float chassisUnitInertiaYaw = 1.0f;
  float chassisUnitInertiaRoll = 0.4f;
  float chassisUnitInertiaPitch = 1.0f;
  // How far the side friction of the two wheels of an axle is evened out.
  float frictionEqualizer = 0.5f;
  // A contact whose normal leans further from the suspension than this
  // cosine is clipped (the wheel-collide component reads it).
  float normalClippingAngleCos = 0.1f;
  VehicleWheelSettings wheels[kVehicleWheels];
};

// The driver's raw input.
struct VehicleDriverInputStatus {
  float steering = 0.0f;      // -1 (left) .. 1 (right)
  float throttleAxis = 0.0f;  // <= 0 presses the accelerator, > 0 the brake
  bool handbrake = true;
  bool reverse = false;
};

// What the input filter makes of it.
struct VehicleFilteredInput {
  float steering = 0.0f;
  float accelerator = 0.0f;  // 0..1
  float brake = 0.0f;        // 0..1
  bool handbrake = true;
  bool reverse = false;
};

struct VehicleAnalogInputSettings {
  float slopeChangePoint = 0.7f;
  float initialSlope = 0.5f;
  float deadZone = 0.0f;
  bool autoReverse = true;
};
// The steering response curve (odd in x, clamped to -1..1).
float FilterVehicleSteering(const VehicleAnalogInputSettings& settings, float steering);

struct VehicleEngineSettings {
  float minRpm = 1000.0f;
  float optRpm = 5500.0f;
  float maxRpm = 6000.0f;
  float maxTorque = 500.0f;
  float torqueFactorAtMinRpm = 0.8f;
  float torqueFactorAtMaxRpm = 0.8f;
  float resistanceFactorAtMinRpm = 0.05f;
  float resistanceFactorAtOptRpm = 0.1f;
  float resistanceFactorAtMaxRpm = 0.3f;
  float clutchSlipRpm = 2000.0f;
};

struct VehicleTransmissionSettings {
  float downshiftRpm = 3500.0f;
  float upshiftRpm = 6500.0f;
  float primaryRatio = 1.0f;
  float clutchDelay = 0.0f;
  float reverseRatio = 1.0f;
  float gearRatios[kVehicleGears] = {2.0f, 1.5f, 1.0f, 0.75f};
  float wheelTorqueShares[kVehicleWheels] = {0.25f, 0.25f, 0.25f, 0.25f};
};

struct VehicleBrakeSettings {
  float maxBrakingTorque[kVehicleWheels] = {1500.0f, 1500.0f, 1500.0f, 1500.0f};
  float minPedalInputToBlock = 0.9f;
  bool handbrakeWheel[kVehicleWheels] = {false, false, true, true};
  float wheelsMinTimeToBlock = 1000.0f;
};

struct VehicleAerodynamicsSettings {
  float airDensity = 1.3f;
  float frontalArea = 1.0f;
  float dragCoefficient = 0.7f;
  float liftCoefficient = -0.3f;
  Vec3 extraGravity{0.0f, -5.0f, 0.0f};
};

struct VehicleDamperSettings {
  float normalSpinDamping = 1.0f;
  float collisionSpinDamping = 0.0f;
  float collisionThreshold = 4.0f;
};

// One wheel's contact as the wheel-collide component finds it. The body is
// null when the wheel hangs in the air.
struct VehicleWheelContact {
  Vec3 point;
  Vec3 normal;
  float friction = 0.0f;
  RigidBody* body = nullptr;
  uint32_t shapeKey = 0xFFFFFFFFu;
  float currentLength = 0.0f;
  float closingSpeed = 0.0f;
  float clippingScale = 1.0f;
};

// One wheel as the instance places it each sub-step (world space).
struct VehicleWheelState {
  Vec3 rayStart;
  Vec3 rayEnd;
  Vec3 suspensionDirection;
  Vec3 spinAxis;
  float spinAngle = 0.0f;
  float spinVelocity = 0.0f;
  float steeringAngle = 0.0f;
  float currentLength = 0.0f;
  float suspensionForce = 0.0f;
  float skid = 0.0f;
  bool inContact = false;
};

class VehicleSteering : public ReferencedObject {
 public:
  // The main angle and each wheel's angle (rad), from the filtered input.
  virtual void CalcSteering(const StepInfo& info, const VehicleInstance& instance,
                            const VehicleFilteredInput& input, float* mainAngle, float* wheelAngles) = 0;
};

// The suspension's geometry (chassis space) is the kit's; the forces are the
// game's.
struct VehicleSuspensionWheel {
  Vec3 hardpoint;
  Vec3 direction{0.0f, -1.0f, 0.0f};
  float restLength = 0.5f;
};

class VehicleSuspension : public ReferencedObject {
 public:
  // The force (N) along each wheel's contact normal; 0 without contact.
  virtual void CalcSuspensionForces(float deltaTime, const VehicleInstance& instance,
                                    const VehicleWheelContact* contacts, float* forces) = 0;
  VehicleSuspensionWheel wheels[kVehicleWheels];
};

class VehicleWheelCollide : public ReferencedObject {
 public:
  // Called once by VehicleInstance::Init, with the wheels placed.
  virtual void Init(const VehicleInstance& instance) = 0;
  // One contact per wheel.
  virtual void CollideWheels(float deltaTime, const VehicleInstance& instance, VehicleWheelContact* contacts) = 0;
  // The phantom the component keeps in the world (null for none).
  virtual Phantom* GetPhantom() const = 0;
};

// What a running instance carries from one sub-step to the next besides its
// chassis: the gear, the engine, the main steering angle and each wheel's
// spin, steering, suspension length and force, skid and contact. A saved
// game keeps it so that a rolling vehicle goes on as it went.
struct VehicleRunState {
  int gear = 0;
  float rpm = 0.0f;
  float torque = 0.0f;
  float mainSteeringAngle = 0.0f;
  float spinAngle[kVehicleWheels] = {};
  float spinVelocity[kVehicleWheels] = {};
  float steeringAngle[kVehicleWheels] = {};
  float currentLength[kVehicleWheels] = {};
  float suspensionForce[kVehicleWheels] = {};
  float skid[kVehicleWheels] = {};
  bool inContact[kVehicleWheels] = {};
};

class VehicleInstance : public Action {
 public:
  // Holds a reference to the chassis and to each component.
  VehicleInstance(RigidBody* chassis, const VehicleData& data, VehicleSteering* steering,
                  VehicleSuspension* suspension, VehicleWheelCollide* wheelCollide);
  ~VehicleInstance() override;

  VehicleAnalogInputSettings analogInput;
  VehicleEngineSettings engine;
  VehicleTransmissionSettings transmission;
  VehicleBrakeSettings brake;
  VehicleAerodynamicsSettings aerodynamics;
  VehicleDamperSettings damper;
  VehicleDriverInputStatus input;

  // Places the wheels and initialises the wheel-collide component; call
  // once, after the settings and before the instance enters a world.
  void Init();
  void ApplyAction(const StepInfo& info) override;

  RigidBody* GetChassis() const { return chassis_; }
  const VehicleData& Data() const { return data_; }
  const VehicleWheelState& Wheel(int i) const { return wheels_[i]; }
  const VehicleWheelContact& Contact(int i) const { return contacts_[i]; }
  const VehicleFilteredInput& Filtered() const { return filtered_; }
  VehicleSuspension* Suspension() const { return suspension_; }
  // The chassis's axes in the world.
  Vec3 WorldForward() const;
  Vec3 WorldUp() const;
  Vec3 WorldRight() const;
  // The chassis's speed along its forward axis (m/s).
  float ForwardSpeed() const;
  float MainSteeringAngle() const { return mainSteeringAngle_; }
  float EngineRpm() const { return rpm_; }
  // 0.. the last gear; -1 in reverse.
  int CurrentGear() const { return gear_; }
  float EngineTorque() const { return torque_; }
  // A wheel's transform in the world: its centre on the suspension, turned
  // by its steering and spin.
  Transform WheelTransform(int i) const;
  // Places the rays from the chassis as it stands (no contact is sought).
  void PlaceWheels();
  VehicleRunState GetRunState() const;
  // Takes a run state back; one with a gear outside -1.. the last gear or a
  // value that is not finite is refused (false) and nothing changes.
  bool SetRunState(const VehicleRunState& state);

 private:
  void FilterInput();
  void RunEngine(float dt);
  void ApplySuspension(float dt);
  void ApplyFriction(float dt);
  void ApplyAerodynamics(float dt);
  void SpinWheels(float dt);

  RigidBody* chassis_;
  VehicleData data_;
  VehicleSteering* steering_;
  VehicleSuspension* suspension_;
  VehicleWheelCollide* wheelCollide_;
  VehicleFilteredInput filtered_;
  VehicleWheelState wheels_[kVehicleWheels];
  VehicleWheelContact contacts_[kVehicleWheels];
  float suspensionForces_[kVehicleWheels] = {};
  float wheelTorque_[kVehicleWheels] = {};
  float brakeTorque_[kVehicleWheels] = {};
  bool wheelLocked_[kVehicleWheels] = {};
  float mainSteeringAngle_ = 0.0f;
  float rpm_ = 0.0f;
  float torque_ = 0.0f;
  int gear_ = 0;
  bool initialised_ = false;
};

}  // namespace kit
