#pragma once
// Constraints: shared constraint data (pivots and axes in each body's own
// frame, limits, motors) and instances joining two bodies. Data may be shared
// by several instances; a change of a powered constraint's target, switch or
// motor takes effect at the next sub-step.
//
// Data type codes keep the kit's numbers where callers test them (4 powered
// hinge, 5 powered ragdoll). Generic (10) is the anchor's data: it joins a
// body to the world's fixed body, so callers that leave types 10 and 11 in
// place when they park a body's constraints leave its anchor alone. 11 is the
// kit's contact constraint, which this kit never hands out.
//
// Motors act whenever their force limit is above 0; a constraint's motor
// switch is kept for callers that save it.
#include <cstdint>

#include "platform/physics/kit_math.h"
#include "platform/physics/kit_memory.h"

namespace kit {

class RigidBody;
class World;
struct ConstraintImpl;

enum class ConstraintType : int {
  BallAndSocket = 0,
  Hinge = 1,
  LimitedHinge = 2,
  PoweredHinge = 4,
  PoweredRagdoll = 5,
  Ragdoll = 7,
  Generic = 10,
  Contact = 11,
  Breakable = 12,
};

// A position motor, shared by every powered constraint that names it.
class PositionMotor : public ReferencedObject {
 public:
  PositionMotor() = default;
  float maxForce = 50.0f;
  float recoveryVelocity = 2.0f;
};

class ConstraintData : public ReferencedObject {
 public:
  ConstraintType GetType() const { return type_; }

 protected:
  explicit ConstraintData(ConstraintType type) : type_(type) {}

 private:
  ConstraintType type_;
};

class BallAndSocketData : public ConstraintData {
 public:
  BallAndSocketData() : ConstraintData(ConstraintType::BallAndSocket) {}
  void SetInBodySpace(Vec3 pivotA, Vec3 pivotB);
  Vec3 pivotA, pivotB;
};

class HingeData : public ConstraintData {
 public:
  HingeData() : ConstraintData(ConstraintType::Hinge) {}
  void SetInBodySpace(Vec3 pivotA, Vec3 pivotB, Vec3 axisA, Vec3 axisB);
  Vec3 pivotA, pivotB;
  Vec3 axisA{1.0f, 0.0f, 0.0f}, axisB{1.0f, 0.0f, 0.0f};

 protected:
  explicit HingeData(ConstraintType type) : ConstraintData(type) {}
};

// A hinge with an angle range and a friction torque. Hinge angles are B's
// turn relative to A, right-handed about the axis, measured from the
// perpendicular axes (0 when they are aligned), as MeasureHingeAngle gives.
class LimitedHingeData : public HingeData {
 public:
  LimitedHingeData() : HingeData(ConstraintType::LimitedHinge) {}
  void SetInBodySpace(Vec3 pivotA, Vec3 pivotB, Vec3 axisA, Vec3 axisB, Vec3 perpAxisA, Vec3 perpAxisB);
  Vec3 perpAxisA{0.0f, 1.0f, 0.0f}, perpAxisB{0.0f, 1.0f, 0.0f};
  float minAngle = -3.1415927f;
  float maxAngle = 3.1415927f;
  float maxFrictionTorque = 0.0f;

 protected:
  explicit LimitedHingeData(ConstraintType type) : HingeData(type) {}
};

class PoweredHingeData : public LimitedHingeData {
 public:
  PoweredHingeData() : LimitedHingeData(ConstraintType::PoweredHinge) {}
  ~PoweredHingeData() override;
  void SetMotor(PositionMotor* motor);
  PositionMotor* GetMotor() const { return motor_; }
  float targetAngle = 0.0f;
  bool motorActive = false;

 private:
  PositionMotor* motor_ = nullptr;
};

// A ragdoll joint. The twist axis of each body (the limb's direction) and a
// plane axis perpendicular to it give the joint's frames. Limits, in the
// order of SetLimits (the data tool writes joints in this order): cone, the
// largest swing of the twist axis; plane minimum and maximum, the angles the
// twist axis may lean towards the plane axis (taken symmetric at the smaller
// magnitude, never wider than the cone); twist, symmetric about the twist
// axis.
class RagdollData : public ConstraintData {
 public:
  RagdollData() : ConstraintData(ConstraintType::Ragdoll) {}
  void SetInBodySpace(Vec3 pivotA, Vec3 pivotB, Vec3 planeAxisA, Vec3 planeAxisB, Vec3 twistAxisA,
                      Vec3 twistAxisB);
  void SetLimits(float coneAngle, float planeMin, float planeMax, float twistAngle);
  Vec3 pivotA, pivotB;
  Vec3 planeAxisA{0.0f, 0.0f, 1.0f}, planeAxisB{0.0f, 0.0f, 1.0f};
  Vec3 twistAxisA{1.0f, 0.0f, 0.0f}, twistAxisB{1.0f, 0.0f, 0.0f};
  float coneAngle = 0.5f;
  float planeMin = -0.5f;
  float planeMax = 0.5f;
  float twistAngle = 0.5f;
  float maxFrictionTorque = 0.0f;

 protected:
  explicit RagdollData(ConstraintType type) : ConstraintData(type) {}
};

// Three motor slots (twist, cone, plane: one motor drives the library's joint,
// the strongest of those set) driving B's frame towards `target`, the
// relative orientation of B's joint frame in A's.
class PoweredRagdollData : public RagdollData {
 public:
  PoweredRagdollData() : RagdollData(ConstraintType::PoweredRagdoll) {}
  ~PoweredRagdollData() override;
  void SetMotors(PositionMotor* twist, PositionMotor* cone, PositionMotor* plane);
  PositionMotor* GetMotor(int slot) const { return motors_[slot]; }
  Mat3 target;
  bool motorsActive = false;

 private:
  PositionMotor* motors_[3] = {nullptr, nullptr, nullptr};
};

// The generic constraint as the anchor builds it: pivots in each body's own
// frame, a basis (rows = constraint axes, in B's frame), a linear range per
// axis, a twist limit about one axis and a cone limit for the two others.
class GenericData : public ConstraintData {
 public:
  GenericData() : ConstraintData(ConstraintType::Generic) {}
  Vec3 pivotA, pivotB;
  Mat3 basisB;
  float linearMin[3] = {0.0f, 0.0f, 0.0f};
  float linearMax[3] = {0.0f, 0.0f, 0.0f};
  int twistAxis = 1;
  float twistLimit = 0.0f;
  float coneLimit = 0.0f;
};

// Wraps other data; breaks when its joint needs more than `threshold` (a
// force; impulse = threshold x sub-step) and is then removed from its world
// when `removeWhenBroken` is set, else only switched off.
class BreakableData : public ConstraintData {
 public:
  BreakableData(ConstraintData* inner, float threshold);
  ~BreakableData() override;
  ConstraintData* GetWrappedData() const { return inner_; }
  float threshold;
  bool removeWhenBroken = true;

 private:
  ConstraintData* inner_;
};

// An instance joins body A to body B (the world's fixed body,
// World::GetFixedRigidBody, stands for the world). Holds a reference to its
// data and to both bodies.
class ConstraintInstance : public ReferencedObject {
 public:
  ConstraintInstance(RigidBody* a, RigidBody* b, ConstraintData* data, int priority = 1);
  ~ConstraintInstance() override;

  uint64_t GetSerial() const { return serial_; }
  RigidBody* GetEntityA() const { return a_; }
  RigidBody* GetEntityB() const { return b_; }
  // The body on the other side from `body` (null when `body` is neither).
  RigidBody* GetOtherEntity(const RigidBody* body) const;
  ConstraintData* GetData() const { return data_; }
  int GetPriority() const { return priority_; }
  World* GetOwner() const { return owner_; }
  bool IsBroken() const { return broken_; }

  ConstraintImpl* Impl() const { return impl_; }

 private:
  friend class World;
  ConstraintImpl* impl_ = nullptr;
  RigidBody* a_;
  RigidBody* b_;
  ConstraintData* data_;
  int priority_;
  World* owner_ = nullptr;
  uint64_t serial_;
  bool broken_ = false;
};

// The angle of rotation `q` about `axis`, measured from `perpAxis` (any
// consistent measurement serves).
float MeasureHingeAngle(Quat q, Vec3 axis, Vec3 perpAxis);

}  // namespace kit
