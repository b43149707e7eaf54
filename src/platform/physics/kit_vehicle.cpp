#include "platform/physics/kit_vehicle.h"

#include <cmath>

#include "platform/physics/kit_body.h"

namespace kit {

namespace {

constexpr float kRadPerSecToRpm = 9.5492966f;  // 60 / 2 pi
// The share of the rolling impulse weighed against the side impulse when the
// tyre's grip is tested.
constexpr float kForwardGripShare = 0.5f;
// How much of the side friction's lean reaches the chassis (the side impulse
// acts this far up the chassis from the contact).
constexpr float kSideImpulseDamping = 1.0f;

Vec3 Normalized(Vec3 v) {
  const float length = Length(v);
  if (!(length > 1e-6f)) return {0.0f, 0.0f, 0.0f};
  return v * (1.0f / length);
}

float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Linear between two points of a curve, held at the ends.
float Between(float x, float x0, float y0, float x1, float y1) {
  if (x <= x0) return y0;
  if (x >= x1) return y1;
  return y0 + (y1 - y0) * ((x - x0) / (x1 - x0));
}

// The velocity of a body at a world point (zero for none).
Vec3 PointVelocity(const RigidBody* body, Vec3 point) {
  if (body == nullptr) return {};
  return body->GetLinearVelocity() + Cross(body->GetAngularVelocity(), point - body->GetCenterOfMassInWorld());
}

// A world vector through a dynamic body's inverse inertia (zero for a fixed
// or keyframed body, whose motion no impulse changes).
Vec3 InverseInertiaTimes(const RigidBody* body, Vec3 v) {
  if (body == nullptr || !IsDynamicMotion(body->GetMotionType())) return {};
  const Mat3 r = MatrixFromQuat(body->GetRotation());
  const Vec3 diag = body->GetInertiaDiagonal();
  Vec3 local = RotateInverse(r, v);
  local.x = diag.x > 0.0f ? local.x / diag.x : 0.0f;
  local.y = diag.y > 0.0f ? local.y / diag.y : 0.0f;
  local.z = diag.z > 0.0f ? local.z / diag.z : 0.0f;
  return Rotate(r, local);
}

float InverseMassOf(const RigidBody* body) {
  if (body == nullptr || !IsDynamicMotion(body->GetMotionType())) return 0.0f;
  return body->GetMassInv();
}

// The inverse of the effective mass of two bodies at a point along a
// direction.
float EffectiveMassInverse(const RigidBody* a, const RigidBody* b, Vec3 point, Vec3 dir) {
  float k = InverseMassOf(a) + InverseMassOf(b);
  if (a != nullptr) {
    const Vec3 r = point - a->GetCenterOfMassInWorld();
    k = k + Dot(Cross(InverseInertiaTimes(a, Cross(r, dir)), r), dir);
  }
  if (b != nullptr) {
    const Vec3 r = point - b->GetCenterOfMassInWorld();
    k = k + Dot(Cross(InverseInertiaTimes(b, Cross(r, dir)), r), dir);
  }
  return k;
}

}  // namespace

float FilterVehicleSteering(const VehicleAnalogInputSettings& s, float steering) {
  const float x = Clamp(std::isfinite(steering) ? steering : 0.0f, -1.0f, 1.0f);
  float magnitude = std::fabs(x);
  if (magnitude <= s.deadZone) return 0.0f;
  const float bendValue = s.slopeChangePoint * s.initialSlope;
  if (magnitude < s.slopeChangePoint) {
    magnitude = magnitude * s.initialSlope;
  } else {
    const float rest = 1.0f - s.slopeChangePoint;
    magnitude = rest > 0.0f ? bendValue + (magnitude - s.slopeChangePoint) * ((1.0f - bendValue) / rest) : 1.0f;
  }
  return x < 0.0f ? -magnitude : magnitude;
}

VehicleInstance::VehicleInstance(RigidBody* chassis, const VehicleData& data, VehicleSteering* steering,
                                 VehicleSuspension* suspension, VehicleWheelCollide* wheelCollide)
    : Action(chassis),
      chassis_(chassis),
      data_(data),
      steering_(steering),
      suspension_(suspension),
      wheelCollide_(wheelCollide) {
  chassis_->AddReference();
  steering_->AddReference();
  suspension_->AddReference();
  wheelCollide_->AddReference();
}

VehicleInstance::~VehicleInstance() {
  wheelCollide_->RemoveReference();
  suspension_->RemoveReference();
  steering_->RemoveReference();
  chassis_->RemoveReference();
}

Vec3 VehicleInstance::WorldForward() const { return Rotate(MatrixFromQuat(chassis_->GetRotation()), data_.forward); }
Vec3 VehicleInstance::WorldUp() const { return Rotate(MatrixFromQuat(chassis_->GetRotation()), data_.up); }
Vec3 VehicleInstance::WorldRight() const { return Rotate(MatrixFromQuat(chassis_->GetRotation()), data_.right); }

float VehicleInstance::ForwardSpeed() const { return Dot(chassis_->GetLinearVelocity(), WorldForward()); }

void VehicleInstance::Init() {
  PlaceWheels();
  for (int i = 0; i < kVehicleWheels; ++i) {
    contacts_[i] = VehicleWheelContact{};
    contacts_[i].point = wheels_[i].rayEnd;
    contacts_[i].normal = -wheels_[i].suspensionDirection;
    contacts_[i].currentLength = suspension_->wheels[i].restLength;
    wheels_[i].currentLength = suspension_->wheels[i].restLength;
  }
  if (!initialised_) wheelCollide_->Init(*this);
  initialised_ = true;
}

void VehicleInstance::PlaceWheels() {
  const Transform t = chassis_->GetTransform();
  for (int i = 0; i < kVehicleWheels; ++i) {
    const VehicleSuspensionWheel& s = suspension_->wheels[i];
    VehicleWheelState& w = wheels_[i];
    w.rayStart = TransformPoint(t, s.hardpoint);
    w.suspensionDirection = Normalized(Rotate(t.rotation, s.direction));
    w.rayEnd = w.rayStart + w.suspensionDirection * (s.restLength + data_.wheels[i].radius);
    // The spin axis: the chassis's right axis turned about its up axis by
    // the wheel's steering (a positive angle turns the wheel's front towards
    // the right).
    const float c = std::cos(w.steeringAngle), sn = std::sin(w.steeringAngle);
    const Vec3 localAxis = data_.right * c - data_.forward * sn;
    w.spinAxis = Rotate(t.rotation, localAxis);
  }
}

void VehicleInstance::FilterInput() {
  const VehicleDriverInputStatus& in = input;
  filtered_.steering = FilterVehicleSteering(analogInput, in.steering);
  const float axis = std::isfinite(in.throttleAxis) ? Clamp(in.throttleAxis, -1.0f, 1.0f) : 0.0f;
  float accelerator = axis <= 0.0f ? -axis : 0.0f;
  float brake = axis > 0.0f ? axis : 0.0f;
  bool reverse = in.reverse;
  // Braking at a standstill (or already backing) drives backwards: the pedals
  // swap.
  if (analogInput.autoReverse && brake > 0.0f && ForwardSpeed() < 0.5f) reverse = true;
  if (reverse) {
    const float swap = accelerator;
    accelerator = brake;
    brake = swap;
  }
  filtered_.accelerator = accelerator;
  filtered_.brake = brake;
  filtered_.handbrake = in.handbrake;
  filtered_.reverse = reverse;
}

void VehicleInstance::RunEngine(float) {
  // The driven wheels' mean spin, weighed by their shares of the torque.
  float spin = 0.0f;
  for (int i = 0; i < kVehicleWheels; ++i) spin = spin + wheels_[i].spinVelocity * transmission.wheelTorqueShares[i];
  if (filtered_.reverse) {
    gear_ = -1;
  } else if (gear_ < 0) {
    gear_ = 0;
  }
  const float gearRatio =
      gear_ < 0 ? transmission.reverseRatio : transmission.gearRatios[gear_ < kVehicleGears ? gear_ : kVehicleGears - 1];
  const float ratio = transmission.primaryRatio * gearRatio;
  const float transmissionRpm = std::fabs(spin) * kRadPerSecToRpm * ratio;
  float rpm = transmissionRpm > engine.minRpm ? transmissionRpm : engine.minRpm;
  // The clutch slips below its speed: a pressed accelerator holds the engine
  // up.
  if (transmissionRpm < engine.clutchSlipRpm) {
    const float slipping = engine.minRpm + (engine.clutchSlipRpm - engine.minRpm) * filtered_.accelerator;
    if (slipping > rpm) rpm = slipping;
  }
  rpm_ = rpm;
  float factor = rpm <= engine.optRpm ? Between(rpm, engine.minRpm, engine.torqueFactorAtMinRpm, engine.optRpm, 1.0f)
                                      : Between(rpm, engine.optRpm, 1.0f, engine.maxRpm, engine.torqueFactorAtMaxRpm);
  const float resistance =
      rpm <= engine.optRpm
          ? Between(rpm, engine.minRpm, engine.resistanceFactorAtMinRpm, engine.optRpm, engine.resistanceFactorAtOptRpm)
          : Between(rpm, engine.optRpm, engine.resistanceFactorAtOptRpm, engine.maxRpm, engine.resistanceFactorAtMaxRpm);
  if (rpm > engine.maxRpm) factor = 0.0f;
  float torque = engine.maxTorque * filtered_.accelerator * (factor - resistance);
  if (torque < 0.0f) torque = 0.0f;
  torque_ = torque;
  // Gears change on the engine's speed.
  if (gear_ >= 0) {
    if (transmissionRpm > transmission.upshiftRpm && gear_ + 1 < kVehicleGears) ++gear_;
    else if (transmissionRpm < transmission.downshiftRpm && gear_ > 0) --gear_;
  }
  const float sign = gear_ < 0 ? -1.0f : 1.0f;
  for (int i = 0; i < kVehicleWheels; ++i) {
    wheelTorque_[i] = sign * torque * ratio * transmission.wheelTorqueShares[i];
    brakeTorque_[i] = filtered_.brake * brake.maxBrakingTorque[i];
    wheelLocked_[i] = filtered_.brake >= brake.minPedalInputToBlock ||
                      (filtered_.handbrake && brake.handbrakeWheel[i]);
  }
}

void VehicleInstance::ApplyAerodynamics(float dt) {
  const Vec3 v = chassis_->GetLinearVelocity();
  const float speed = Length(v);
  const float pressure = 0.5f * aerodynamics.airDensity * aerodynamics.frontalArea * speed;
  const Vec3 drag = v * (-pressure * aerodynamics.dragCoefficient);
  const Vec3 lift = WorldUp() * (pressure * speed * aerodynamics.liftCoefficient);
  const Vec3 extra = aerodynamics.extraGravity * chassis_->GetMass();
  const Vec3 force = drag + lift + extra;
  chassis_->SetLinearVelocity(chassis_->GetLinearVelocity() + force * (dt * chassis_->GetMassInv()));
  // The spin damper: a slowly turning chassis loses its spin.
  const Vec3 w = chassis_->GetAngularVelocity();
  const float damping =
      Length(w) < damper.collisionThreshold ? damper.normalSpinDamping : damper.collisionSpinDamping;
  const float keep = 1.0f - Clamp(damping * dt, 0.0f, 1.0f);
  chassis_->SetAngularVelocity(w * keep);
}

namespace {

// Gives the chassis an impulse at a world point without waking it (the
// action runs only while it is awake).
void ChassisImpulse(RigidBody* chassis, Vec3 impulse, Vec3 point) {
  chassis->SetLinearVelocity(chassis->GetLinearVelocity() + impulse * chassis->GetMassInv());
  const Vec3 r = point - chassis->GetCenterOfMassInWorld();
  chassis->SetAngularVelocity(chassis->GetAngularVelocity() + InverseInertiaTimes(chassis, Cross(r, impulse)));
}

// The impulse on a body the wheel stands on, limited to the acceleration
// the wheel may give it.
void GroundImpulse(RigidBody* ground, Vec3 impulse, Vec3 point, float maxAcceleration, float dt) {
  if (ground == nullptr || !IsDynamicMotion(ground->GetMotionType())) return;
  const float limit = maxAcceleration * dt * ground->GetMass();
  const float size = Length(impulse);
  if (size > limit && size > 0.0f) impulse = impulse * (limit / size);
  ground->ApplyPointImpulse(impulse, point);
}

}  // namespace

void VehicleInstance::ApplySuspension(float dt) {
  for (int i = 0; i < kVehicleWheels; ++i) {
    const VehicleWheelContact& c = contacts_[i];
    VehicleWheelState& w = wheels_[i];
    w.inContact = c.body != nullptr;
    w.currentLength = c.currentLength;
    // A spring pushes; it never pulls the chassis to the ground.
    float force = std::isfinite(suspensionForces_[i]) ? suspensionForces_[i] : 0.0f;
    if (!w.inContact || force < 0.0f) force = 0.0f;
    w.suspensionForce = force;
    if (force == 0.0f) continue;
    const Vec3 impulse = c.normal * (force * dt);
    ChassisImpulse(chassis_, impulse, c.point);
    GroundImpulse(c.body, -impulse, c.point, data_.wheels[i].maxContactBodyAcceleration, dt);
  }
}

void VehicleInstance::ApplyFriction(float dt) {
  Vec3 forwardDir[kVehicleWheels];
  Vec3 sideDir[kVehicleWheels];
  float sideImpulse[kVehicleWheels] = {};
  float forwardImpulse[kVehicleWheels] = {};
  for (int i = 0; i < kVehicleWheels; ++i) {
    const VehicleWheelContact& c = contacts_[i];
    if (c.body == nullptr) continue;
    const Vec3 n = c.normal;
    Vec3 axle = wheels_[i].spinAxis;
    axle = Normalized(axle - n * Dot(axle, n));
    sideDir[i] = axle;
    forwardDir[i] = Normalized(Cross(n, axle));
    // The side impulse that stops the contact sliding sideways.
    const float k = EffectiveMassInverse(chassis_, c.body, c.point, axle);
    const Vec3 rel = PointVelocity(chassis_, c.point) - PointVelocity(c.body, c.point);
    sideImpulse[i] = k > 0.0f ? -Dot(rel, axle) / k : 0.0f;
  }
  // The two wheels of an axle share their side grip.
  for (int i = 0; i + 1 < kVehicleWheels; i += 2) {
    if (contacts_[i].body == nullptr || contacts_[i + 1].body == nullptr) continue;
    const float mean = (sideImpulse[i] + sideImpulse[i + 1]) * 0.5f;
    sideImpulse[i] = sideImpulse[i] + (mean - sideImpulse[i]) * data_.frictionEqualizer;
    sideImpulse[i + 1] = sideImpulse[i + 1] + (mean - sideImpulse[i + 1]) * data_.frictionEqualizer;
  }
  for (int i = 0; i < kVehicleWheels; ++i) {
    const VehicleWheelContact& c = contacts_[i];
    VehicleWheelState& w = wheels_[i];
    w.skid = 1.0f;
    if (c.body == nullptr) continue;
    const VehicleWheelSettings& ws = data_.wheels[i];
    const float radius = ws.radius > 0.0f ? ws.radius : 1.0f;
    const Vec3 rel = PointVelocity(chassis_, c.point) - PointVelocity(c.body, c.point);
    const float rolling = Dot(rel, forwardDir[i]);
    const float k = EffectiveMassInverse(chassis_, c.body, c.point, forwardDir[i]);
    const float stopping = k > 0.0f ? -rolling / k : 0.0f;
    float friction = c.friction * ws.friction;
    // Sliding raises the grip towards its most.
    const float slide = std::fabs(rolling) * ws.viscosityFriction;
    friction = friction + slide;
    if (friction > ws.maxFriction * (c.friction > 0.0f ? c.friction : 1.0f))
      friction = ws.maxFriction * (c.friction > 0.0f ? c.friction : 1.0f);
    const float grip = w.suspensionForce * dt * friction;
    float impulse;
    if (wheelLocked_[i]) {
      impulse = Clamp(stopping, -grip, grip);
    } else if (wheelTorque_[i] != 0.0f) {
      impulse = wheelTorque_[i] / radius * dt;
    } else {
      // Braking (or, slow, holding still) up to the brake's torque.
      float hold = brakeTorque_[i] / radius * dt;
      if (std::fabs(rolling) < 0.05f * data_.maxVelocityForPositionalFriction && hold < grip * 0.1f)
        hold = grip * 0.1f;
      impulse = Clamp(stopping, -hold, hold);
    }
    forwardImpulse[i] = impulse;
    // More than the grip makes the tyre slide: both impulses shrink.
    const float x = forwardImpulse[i] * kForwardGripShare;
    const float y = sideImpulse[i];
    const float squared = x * x + y * y;
    if (squared > grip * grip && squared > 0.0f) {
      const float skid = grip / std::sqrt(squared);
      w.skid = skid;
      forwardImpulse[i] = forwardImpulse[i] * skid;
      sideImpulse[i] = sideImpulse[i] * skid;
    }
  }
  for (int i = 0; i < kVehicleWheels; ++i) {
    const VehicleWheelContact& c = contacts_[i];
    if (c.body == nullptr) continue;
    const VehicleWheelSettings& ws = data_.wheels[i];
    const Vec3 forward = forwardDir[i] * forwardImpulse[i];
    ChassisImpulse(chassis_, forward, c.point);
    // The side impulse acts at the height of the centre of mass scaled by the
    // roll factor, so the chassis leans less than a point impulse would tip it.
    const Vec3 com = chassis_->GetCenterOfMassInWorld();
    const Vec3 up = WorldUp();
    const Vec3 offset = c.point - com;
    const float height = Dot(offset, up);
    const Vec3 sidePoint = c.point - up * (height * (1.0f - data_.torqueRollFactor * kSideImpulseDamping));
    const Vec3 side = sideDir[i] * sideImpulse[i];
    ChassisImpulse(chassis_, side, sidePoint);
    GroundImpulse(c.body, -(forward + side), c.point, ws.maxContactBodyAcceleration, dt);
  }
}

void VehicleInstance::SpinWheels(float dt) {
  const Vec3 v = chassis_->GetLinearVelocity();
  for (int i = 0; i < kVehicleWheels; ++i) {
    VehicleWheelState& w = wheels_[i];
    const float radius = data_.wheels[i].radius > 0.0f ? data_.wheels[i].radius : 1.0f;
    if (wheelLocked_[i]) {
      w.spinVelocity = 0.0f;
    } else if (contacts_[i].body != nullptr) {
      const Vec3 n = contacts_[i].normal;
      Vec3 forward = Cross(n, w.spinAxis);
      forward = Normalized(forward);
      const Vec3 rel = PointVelocity(chassis_, contacts_[i].point) - PointVelocity(contacts_[i].body, contacts_[i].point);
      w.spinVelocity = Dot(rel.x == 0.0f && rel.y == 0.0f && rel.z == 0.0f ? v : rel, forward) / radius;
    } else {
      w.spinVelocity = w.spinVelocity * 0.99f;
    }
    w.spinAngle = w.spinAngle + w.spinVelocity * dt;
    // Kept within one turn so the angle never loses its precision.
    constexpr float kTurn = 6.2831853f;
    if (w.spinAngle > kTurn || w.spinAngle < -kTurn) w.spinAngle = std::fmod(w.spinAngle, kTurn);
  }
}

void VehicleInstance::ApplyAction(const StepInfo& info) {
  if (!initialised_) return;
  const float dt = info.deltaTime;
  FilterInput();
  // A sleeping chassis stays asleep until the driver presses a pedal.
  if (!chassis_->IsActive()) {
    if (filtered_.accelerator == 0.0f) {
      PlaceWheels();
      return;
    }
    chassis_->Activate();
  }
  float wheelAngles[kVehicleWheels] = {};
  float mainAngle = 0.0f;
  steering_->CalcSteering(info, *this, filtered_, &mainAngle, wheelAngles);
  mainSteeringAngle_ = std::isfinite(mainAngle) ? mainAngle : 0.0f;
  for (int i = 0; i < kVehicleWheels; ++i)
    wheels_[i].steeringAngle = std::isfinite(wheelAngles[i]) ? wheelAngles[i] : 0.0f;
  PlaceWheels();
  wheelCollide_->CollideWheels(dt, *this, contacts_);
  for (int i = 0; i < kVehicleWheels; ++i) suspensionForces_[i] = 0.0f;
  suspension_->CalcSuspensionForces(dt, *this, contacts_, suspensionForces_);
  RunEngine(dt);
  ApplySuspension(dt);
  ApplyAerodynamics(dt);
  ApplyFriction(dt);
  SpinWheels(dt);
}

VehicleRunState VehicleInstance::GetRunState() const {
  VehicleRunState state;
  state.gear = gear_;
  state.rpm = rpm_;
  state.torque = torque_;
  state.mainSteeringAngle = mainSteeringAngle_;
  for (int i = 0; i < kVehicleWheels; ++i) {
    const VehicleWheelState& w = wheels_[i];
    state.spinAngle[i] = w.spinAngle;
    state.spinVelocity[i] = w.spinVelocity;
    state.steeringAngle[i] = w.steeringAngle;
    state.currentLength[i] = w.currentLength;
    state.suspensionForce[i] = w.suspensionForce;
    state.skid[i] = w.skid;
    state.inContact[i] = w.inContact;
  }
  return state;
}

bool VehicleInstance::SetRunState(const VehicleRunState& state) {
  if (state.gear < -1 || state.gear >= kVehicleGears) return false;
  bool finite = std::isfinite(state.rpm) && std::isfinite(state.torque) && std::isfinite(state.mainSteeringAngle);
  for (int i = 0; i < kVehicleWheels; ++i)
    finite = finite && std::isfinite(state.spinAngle[i]) && std::isfinite(state.spinVelocity[i]) &&
             std::isfinite(state.steeringAngle[i]) && std::isfinite(state.currentLength[i]) &&
             std::isfinite(state.suspensionForce[i]) && std::isfinite(state.skid[i]);
  if (!finite) return false;
  gear_ = state.gear;
  rpm_ = state.rpm;
  torque_ = state.torque;
  mainSteeringAngle_ = state.mainSteeringAngle;
  for (int i = 0; i < kVehicleWheels; ++i) {
    VehicleWheelState& w = wheels_[i];
    w.spinAngle = state.spinAngle[i];
    w.spinVelocity = state.spinVelocity[i];
    w.steeringAngle = state.steeringAngle[i];
    w.currentLength = state.currentLength[i];
    w.suspensionForce = state.suspensionForce[i];
    w.skid = state.skid[i];
    w.inContact = state.inContact[i];
  }
  // The rays follow the chassis where the load put it.
  PlaceWheels();
  return true;
}

Transform VehicleInstance::WheelTransform(int i) const {
  const VehicleWheelState& w = wheels_[i];
  const Transform chassis = chassis_->GetTransform();
  const float length = w.currentLength;
  Transform out;
  out.translation = w.rayStart + w.suspensionDirection * length;
  // The wheel's frame: turned by its steering about the chassis's up axis,
  // then by its spin about its axle.
  const float c = std::cos(w.steeringAngle), s = std::sin(w.steeringAngle);
  const float cs = std::cos(w.spinAngle), ss = std::sin(w.spinAngle);
  const Vec3 right = data_.right * c - data_.forward * s;
  const Vec3 forward = data_.forward * c + data_.right * s;
  const Vec3 up = data_.up;
  // Spin about the axle (right): forward rolls towards down.
  const Vec3 spunForward = forward * cs - up * ss;
  const Vec3 spunUp = up * cs + forward * ss;
  Mat3 local;
  local.rows[0] = spunForward;
  local.rows[1] = spunUp;
  local.rows[2] = right;
  out.rotation.rows[0] = Rotate(chassis.rotation, local.rows[0]);
  out.rotation.rows[1] = Rotate(chassis.rotation, local.rows[1]);
  out.rotation.rows[2] = Rotate(chassis.rotation, local.rows[2]);
  return out;
}

}  // namespace kit
