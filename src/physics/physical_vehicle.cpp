/*
 * Packs driver input into a two-byte command and builds the four-wheeled rig that obeys it around
 * a chassis body. Build configures the chassis, creates the steering, suspension and wheel-collide
 * parts, joins them in a vehicle instance and enters the chassis's world if there is one; Destroy
 * takes it all apart again. In between, ApplyDriveCommand writes the instance's input, from which
 * steering angles follow, while suspension forces come from the wheel contacts. Wheels are
 * numbered by axle: i / 2 is the axle, and an even i is the left side. A null instance_ means that
 * there is no rig.
 */
#include "physics/physical_vehicle.h"

#include <cmath>

#include "core/serial/bit_stream.h"
#include "physics/collision_layers.h"
#include "physics/vehicle_wheel_collide.h"
#include "platform/physics/kit_body.h"
#include "platform/physics/kit_filter.h"
#include "platform/physics/kit_world.h"

namespace {

constexpr float kSteeringDegreesToRadians = 0.0174533f;  // the description's rounding
constexpr float kTurnInPlaceAngle = 1.5707964f;
// The turn-in-place threshold (rad): a smaller angle stands still.
constexpr float kTurnInPlaceDeadAngle = 0.1f;

// Flipping the sign bit and subtracting it maps the upper half of the range to negatives: 0x7F in
// 7 bits becomes 0x3F, then 0x3F - 0x40 = -1. `value` must have no bits set above `bits`.
int SignExtend(int value, int bits) {
  const int sign = 1 << (bits - 1);
  return (value ^ sign) - sign;
}

}  // namespace

// Clamps before masking, since a value outside the field would change sign: 64 in seven bits reads
// back as -64. Steering -10 is stored as 0x76, and throttle 30 with full power and no handbrake as
// 0x5E.
DriveCommand DriveCommand::Make(int steering, int throttle, bool full_power, bool handbrake) {
  steering = steering < -64 ? -64 : (steering > 63 ? 63 : steering);
  throttle = throttle < -32 ? -32 : (throttle > 31 ? 31 : throttle);
  DriveCommand c;
  c.bytes[0] = static_cast<uint8_t>(steering & 0x7F);
  c.bytes[1] = static_cast<uint8_t>((throttle & 0x3F) | (full_power ? 0x40 : 0) | (handbrake ? 0x80 : 0));
  return c;
}

int DriveCommand::Steering() const { return SignExtend(bytes[0] & 0x7F, 7); }
// The mask drops the full-power and handbrake bits that share this byte.
int DriveCommand::Throttle() const { return SignExtend(bytes[1] & 0x3F, 6); }

// Both branches must keep the same order and widths. The axes travel as sign-extended 8-bit
// values, wider than their stored 7 and 6 bits.
void DriveCommand::Serialize(CBitStream& stream, bool write) {
  if (write) {
    stream.WriteBits(static_cast<uint32_t>(Steering()) & 0xFFu, 8);
    stream.WriteBits(static_cast<uint32_t>(Throttle()) & 0xFFu, 8);
    stream.WriteBool(FullPower());
    stream.WriteBool(Handbrake());
    return;
  }
  const int steering = SignExtend(static_cast<int>(stream.ReadBits(8)), 8);
  const int throttle = SignExtend(static_cast<int>(stream.ReadBits(8)), 8);
  const bool full_power = stream.ReadBool();
  const bool handbrake = stream.ReadBool();
  // Masks without clamping; values that came from Serialize's write branch already fit their
  // fields, so nothing is lost.
  bytes[0] = static_cast<uint8_t>(steering & 0x7F);
  bytes[1] = static_cast<uint8_t>((throttle & 0x3F) | (full_power ? 0x40 : 0) | (handbrake ? 0x80 : 0));
}

float DriveCommand::ThrottleInput() const {
  // Throttle 30 is full input, 1.0; the field's ends go slightly past it, to 31/30 and -32/30.
  // Without full power, 30 gives 0.4.
  const float input = static_cast<float>(Throttle()) * (1.0f / 30.0f);
  return FullPower() ? input : input * 0.4f;
}

// The result is compared directly with the chassis's forward speed: a top speed of 100 gives
// 26.75.
float FullSteerSpeed(float top_speed_mph) { return top_speed_mph * 0.2675f; }

float PrimaryTransmissionRatio(float max_rpm, float top_speed_mph, float front_wheel_radius) {
  // Goes from mph to km/h to m/s, divides by the radius for rad/s, then converts to revolutions
  // per minute. At 100 mph with a radius of 0.5 the wheel turns at about 851 rpm, so 6000 max rpm
  // gives a ratio of about 7.05. Speed and radius must both be above zero.
  const float wheel_rpm = top_speed_mph * 1.605f * 0.2777778f / front_wheel_radius * 60.0f * 0.15915494f;
  return max_rpm / wheel_rpm;
}

// The integer division makes the share per axle: 0.2 for wheels 0 and 1, 0.25 for wheels 2 and 3.
float WheelTorqueShare(int wheel) { return static_cast<float>(wheel / 2) * 0.05f + 0.2f; }

// --- Steering -----------------------------------------------------------------

float CPhysicalVehicleSteering::CalcMainSteeringAngle(float filtered_steering, float forward_speed) const {
  float angle = filtered_steering * max_angle;
  // Above the full-steer speed the angle falls with the square of the speed: at twice that speed a
  // quarter is left, so 0.6 becomes 0.15. The second test keeps the divisor positive.
  if (forward_speed > full_steer_speed && forward_speed > 0.0f) {
    const float share = full_steer_speed / forward_speed;
    angle = angle * (share * share);
  }
  // Applied after the speed reduction, so a small remaining angle at speed counts as no turn.
  // Anything beyond 0.1 either way snaps to a full quarter turn.
  if (turn_in_place) {
    if (std::fabs(angle) <= kTurnInPlaceDeadAngle) angle = 0.0f;
    else angle = angle > 0.0f ? kTurnInPlaceAngle : -kTurnInPlaceAngle;
  }
  return angle;
}

// A wheel that does not steer gets 0 even if marked inverted. With four-wheel steering, a main
// angle of 0.3 gives 0.3, 0.3, -0.3, -0.3.
void CPhysicalVehicleSteering::WheelAngles(float main_angle, float* wheel_angles) const {
  for (int i = 0; i < kit::kVehicleWheels; ++i)
    wheel_angles[i] = !wheel_steers[i] ? 0.0f : (wheel_inverted[i] ? -main_angle : main_angle);
}

void CPhysicalVehicleSteering::CalcSteering(const kit::StepInfo&, const kit::VehicleInstance& instance,
                                            const kit::VehicleFilteredInput& input, float* main_angle,
                                            float* wheel_angles) {
  *main_angle = CalcMainSteeringAngle(input.steering, instance.ForwardSpeed());
  WheelAngles(*main_angle, wheel_angles);
}

// --- Suspension ---------------------------------------------------------------

float CPhysicalVehicleSuspension::WheelForce(int i, const kit::VehicleWheelContact& c, float dt, float mass) const {
  // A wheel without a contact body carries no load. Otherwise the sum below is a force per
  // kilogram, scaled by the chassis mass at the end, so the spring settings do not depend on the
  // vehicle's weight.
  if (c.body == nullptr) return 0.0f;
  const VehicleSpring& spring = springs[i];
  const float length = c.currentLength;
  const float rest = wheels[i].restLength;
  // With rest length 0.5, current length 0.3, scale 1 and strength 50 this gives 10. A closing
  // speed of -1 with damping_1 at 3 then adds 3, and a mass of 1000 makes the force 13000.
  float f = (rest - length) * c.clippingScale * spring.strength;
  // Pressed beyond the hardpoint: a stiff stop, then one that undoes the
  // rest of the overlap within the step.
  if (length < 0.0f) {
    // For a radius of 0.5 the switch lies at an overlap of 0.1. An overlap of 0.05 adds 0.25 times
    // the strength; one of 0.3 adds 0.2 / dt, which no longer depends on the strength. A zero dt
    // adds nothing there.
    if (0.2f * radii[i] > -length) f = f + spring.strength * (-length) * 5.0f;
    else if (dt > 0.0f) f = f + (-length - 0.2f * radii[i]) / dt;
  }
  const float v = c.closingSpeed;
  // Subtracting makes damping oppose the motion: a negative closing speed raises the force through
  // damping_1, a positive one lowers it through damping_2.
  f = f - (v < 0.0f ? spring.damping_1 : spring.damping_2) * v;
  return f * mass;
}

void CPhysicalVehicleSuspension::CalcSuspensionForces(float dt, const kit::VehicleInstance& instance,
                                                      const kit::VehicleWheelContact* contacts, float* forces) {
  const float mass = instance.GetChassis()->GetMass();
  for (int i = 0; i < kit::kVehicleWheels; ++i) forces[i] = WheelForce(i, contacts[i], dt, mass);
}

// --- The rig ------------------------------------------------------------------

void CPhysicalVehicle::SetupVehicleData(kit::VehicleData& data) const {
  // Gravity is sampled here, during Build; a chassis that is not yet in a world gets -9.0 instead.
  const kit::World* world = chassis_->GetWorld();
  const float gravity_y = world != nullptr ? world->GetGravity().y : -9.0f;
  data.gravity = {0.0f, gravity_y, 0.0f};
  data.up = {0.0f, 1.0f, 0.0f};
  data.forward = {1.0f, 0.0f, 0.0f};
  data.right = {0.0f, 0.0f, 1.0f};
  data.torqueRollFactor = 0.25f;
  data.torquePitchFactor = 0.5f;
  data.torqueYawFactor = 0.35f;
  data.extraTorqueFactor = -0.5f;
  data.maxVelocityForPositionalFriction = 10.0f;
  data.chassisUnitInertiaYaw = 1.0f;
  // Roll is about the forward axis. These three unit inertias match the tensor that Build gives
  // the chassis, so change both together.
  data.chassisUnitInertiaRoll = 0.4f;
  data.chassisUnitInertiaPitch = 1.0f;
  data.frictionEqualizer = 0.5f;
  data.normalClippingAngleCos = 0.1f;
  // Gravity points down, so its y is negative; the acceleration limit below needs the magnitude
  // (-9.0 gives 18).
  const float g = std::fabs(gravity_y);
  for (int i = 0; i < kit::kVehicleWheels; ++i) {
    const VehicleAxleRecord& axle = description_.axles[i / 2];
    kit::VehicleWheelSettings& w = data.wheels[i];
    w.radius = axle.wheel_radius;
    w.mass = axle.wheel_setting_b;
    w.width = axle.wheel_width;
    w.friction = axle.wheel_setting_a;
    w.viscosityFriction = 0.05f;
    w.maxFriction = 2.0f * axle.wheel_setting_a;
    w.slipAngle = 0.1f;
    w.maxContactBodyAcceleration = 2.0f * g;
    w.axle = i / 2;
  }
}

void CPhysicalVehicle::SetupSteering() {
  steering_->max_angle = description_.max_steering_degrees * kSteeringDegreesToRadians;
  steering_->full_steer_speed = FullSteerSpeed(description_.top_speed_mph);
  for (int i = 0; i < kit::kVehicleWheels; ++i) {
    // Without four-wheel steering only wheels 0 and 1 steer. With it all four do, and wheels 2 and
    // 3 turn the opposite way.
    steering_->wheel_steers[i] = description_.four_wheel_steering || i < 2;
    steering_->wheel_inverted[i] = description_.four_wheel_steering && i >= 2;
  }
}

// Writes into instance_, which must exist. The primary ratio is derived from the first axle's
// radius alone, even when the second axle's wheels differ.
void CPhysicalVehicle::SetupTransmission() {
  kit::VehicleTransmissionSettings& t = instance_->transmission;
  t.downshiftRpm = 3500.0f;
  t.upshiftRpm = 6500.0f;
  t.primaryRatio =
      PrimaryTransmissionRatio(description_.max_rpm, description_.top_speed_mph, description_.axles[0].wheel_radius);
  t.clutchDelay = 0.0f;
  t.reverseRatio = 1.0f;
  const float ratios[kit::kVehicleGears] = {2.0f, 1.5f, 1.0f, 0.75f};
  for (int i = 0; i < kit::kVehicleGears; ++i) t.gearRatios[i] = ratios[i];
  for (int i = 0; i < kit::kVehicleWheels; ++i) t.wheelTorqueShares[i] = WheelTorqueShare(i);
}

void CPhysicalVehicle::SetupBrake() {
  kit::VehicleBrakeSettings& b = instance_->brake;
  for (int i = 0; i < kit::kVehicleWheels; ++i) {
    b.maxBrakingTorque[i] = 1500.0f;
    // The handbrake acts on the second axle only.
    b.handbrakeWheel[i] = i >= 2;
  }
  b.minPedalInputToBlock = 0.9f;
  b.wheelsMinTimeToBlock = 1000.0f;
}

// Needs suspension_ but not instance_, as Build calls it before the instance is constructed.
// Springs and radii are stored beside the kit's wheel settings because WheelForce reads them.
void CPhysicalVehicle::SetupSuspension() {
  for (int i = 0; i < kit::kVehicleWheels; ++i) {
    const VehicleAxleRecord& axle = description_.axles[i / 2];
    kit::VehicleSuspensionWheel& w = suspension_->wheels[i];
    w.hardpoint = (i % 2 == 0) ? axle.left_hardpoint : axle.right_hardpoint;
    w.direction = {0.0f, -1.0f, 0.0f};
    w.restLength = axle.RestLength();
    suspension_->springs[i] = {axle.suspension_strength, axle.damping_1, axle.damping_2};
    suspension_->radii[i] = axle.wheel_radius;
  }
}

// Fills settings that live inside instance_, so it runs after the instance is constructed and
// before its Init.
void CPhysicalVehicle::SetupComponents() {
  kit::VehicleAnalogInputSettings& input = instance_->analogInput;
  input.slopeChangePoint = 0.7f;
  input.initialSlope = 0.5f;
  input.deadZone = 0.0f;
  // SetDriverInput keeps the reverse flag false, so driving backwards depends on this setting.
  input.autoReverse = true;
  SetupSteering();
  kit::VehicleEngineSettings& e = instance_->engine;
  e.minRpm = 1000.0f;
  e.optRpm = 5500.0f;
  e.maxRpm = description_.max_rpm;
  e.maxTorque = description_.max_torque;
  e.torqueFactorAtMinRpm = 0.8f;
  e.torqueFactorAtMaxRpm = 0.8f;
  e.resistanceFactorAtMinRpm = 0.05f;
  e.resistanceFactorAtOptRpm = 0.1f;
  e.resistanceFactorAtMaxRpm = 0.3f;
  e.clutchSlipRpm = 2000.0f;
  SetupTransmission();
  SetupBrake();
  kit::VehicleAerodynamicsSettings& a = instance_->aerodynamics;
  a.airDensity = 1.3f;
  a.frontalArea = 1.0f;
  a.dragCoefficient = 0.7f;
  a.liftCoefficient = -0.3f;
  a.extraGravity = {0.0f, -5.0f, 0.0f};
  kit::VehicleDamperSettings& d = instance_->damper;
  d.normalSpinDamping = 1.0f;
  d.collisionSpinDamping = 0.0f;
  d.collisionThreshold = 4.0f;
}

// Any earlier rig is destroyed first, so a false return leaves the vehicle without one. When
// rebuilding on the same chassis, the caller must hold its own reference, because Destroy drops
// this one's.
bool CPhysicalVehicle::Build(const VehiclePhysicsDescription& description, kit::RigidBody* chassis, std::string* why) {
  if (IsBuilt()) Destroy();
  if (chassis == nullptr || !kit::IsDynamicMotion(chassis->GetMotionType())) {
    if (why != nullptr) *why = "its chassis is not a dynamic body";
    return false;
  }
  if (!CheckVehiclePhysicsDescription(description, why)) return false;
  // 1. The description and the chassis.
  description_ = description;
  chassis_ = chassis;
  // Held until Destroy. Both refusals come before this point, so they have nothing to undo.
  chassis_->AddReference();
  // 3. The chassis's filter word: the wheel-ray layer in its own group.
  const uint32_t old_word = chassis_->GetCollisionFilterInfo();
  // Only the layer is replaced. Keeping the system group preserves which bodies the chassis is
  // grouped with.
  const uint32_t word = kit::MakeFilterWord(collision_layer::kWheelRay, kit::FilterSystemGroup(old_word));
  if (word != old_word) {
    chassis_->SetCollisionFilterInfo(word);
    // A body already in a world needs this call for the new word to take effect on its existing
    // collision pairs.
    if (chassis_->GetWorld() != nullptr) chassis_->GetWorld()->UpdateCollisionFilterOnEntity(chassis_);
  }
  // 4. Mass, centre of mass and inertia (per kilogram about up, forward and
  // right, times the mass).
  const float mass = description_.chassis_mass;
  chassis_->SetMass(mass);
  chassis_->SetCenterOfMassLocal(description_.centre_of_mass);
  kit::Mat3 inertia;
  // The rows follow the axes set in SetupVehicleData: x forward, y up, z right. A chassis of 1000
  // kg gets 400 about x and 1000 about y and z.
  inertia.rows[0] = {0.4f * mass, 0.0f, 0.0f};
  inertia.rows[1] = {0.0f, 1.0f * mass, 0.0f};
  inertia.rows[2] = {0.0f, 0.0f, 1.0f * mass};
  chassis_->SetInertiaLocal(inertia);
  // 5.-6. The components and their settings.
  steering_ = new CPhysicalVehicleSteering;
  suspension_ = new CPhysicalVehicleSuspension;
  wheel_collide_ = new CVehicleWheelCollide;
  kit::VehicleData data;
  SetupVehicleData(data);
  SetupSuspension();
  instance_ = new kit::VehicleInstance(chassis_, data, steering_, suspension_, wheel_collide_);
  CreateChassisAction();
  SetupComponents();
  // 7. The rays carry the chassis's word.
  wheel_collide_->filter_word = word;
  // 8. Standing still, handbrake on.
  instance_->input = kit::VehicleDriverInputStatus{};
  last_command_ = DriveCommand::Stop();
  // 9.-10. Initialised, and in the chassis's world.
  instance_->Init();
  // With no world yet, the rig is complete but idle until AddToWorld is called.
  if (chassis_->GetWorld() != nullptr) AddToWorld(chassis_->GetWorld());
  chassis_->Activate();
  return true;
}

void CPhysicalVehicle::AddToWorld(kit::World* world) {
  if (instance_ == nullptr || world == nullptr) return;
  kit::Phantom* phantom = wheel_collide_->GetPhantom();
  // The phantom and the action are each added only while they have no world, so a repeated call
  // does not add them twice.
  if (phantom != nullptr && phantom->GetWorld() == nullptr) world->AddPhantom(phantom);
  if (instance_->GetWorld() == nullptr) world->AddAction(instance_);
  AddChassisActionToWorld(world);
}

// Takes each part out of the world that the part itself reports. The rig stays built and can be
// added again.
void CPhysicalVehicle::RemoveFromWorld() {
  if (instance_ == nullptr) return;
  kit::Phantom* phantom = wheel_collide_->GetPhantom();
  if (phantom != nullptr && phantom->GetWorld() != nullptr) phantom->GetWorld()->RemovePhantom(phantom);
  if (instance_->GetWorld() != nullptr) instance_->GetWorld()->RemoveAction(instance_);
  RemoveChassisActionFromWorld();
}

void CPhysicalVehicle::Destroy() {
  if (instance_ == nullptr) return;
  // The controller first (it drives through the rig), then the anchor.
  destroying_ = true;
  // destroying_ is up only during this call, so code reached from it can tell teardown from an
  // ordinary change of controller.
  SetController(nullptr);
  destroying_ = false;
  ReleaseChassisAnchor();
  // The rig leaves its world while all parts are still alive. The instance is then released before
  // the parts it was built from, and the chassis last.
  RemoveFromWorld();
  ReleaseChassisAction();
  instance_->RemoveReference();
  instance_ = nullptr;
  wheel_collide_->RemoveReference();
  wheel_collide_ = nullptr;
  suspension_->RemoveReference();
  suspension_ = nullptr;
  steering_->RemoveReference();
  steering_ = nullptr;
  chassis_->RemoveReference();
  chassis_ = nullptr;
}

void CPhysicalVehicle::ApplyDriveCommand(DriveCommand command) {
  // The command is remembered even without a rig.
  last_command_ = command;
  if (instance_ == nullptr) return;
  SetDriverInput(command);
  // Wakes a sleeping chassis for any non-zero throttle: the smallest, 1 without full power, gives
  // 0.4 / 30, about 0.013. Steering or the handbrake alone does not wake it.
  if (std::fabs(instance_->input.throttleAxis) > 0.01f) chassis_->Activate();
}

void CPhysicalVehicle::SetDriverInput(DriveCommand command) {
  if (instance_ == nullptr) return;
  kit::VehicleDriverInputStatus& status = instance_->input;
  status.steering = command.SteeringInput();
  // The kit's throttle axis presses the accelerator when at or below 0.
  status.throttleAxis = -command.ThrottleInput();
  status.handbrake = command.Handbrake();
  status.reverse = false;
}

kit::Transform CPhysicalVehicle::GetChassisTransform() const {
  return chassis_ != nullptr ? chassis_->GetTransform() : kit::Transform{};
}

kit::Transform CPhysicalVehicle::GetWheelTransform(int side, int axle) const {
  if (instance_ == nullptr) return {};
  // The masks keep the index within 0 to 3: side 0 on axle 1 is wheel 2, and side 1 on axle 1 is
  // wheel 3.
  const int wheel = (axle & 1) * 2 + (side & 1);
  return instance_->WheelTransform(wheel);
}
