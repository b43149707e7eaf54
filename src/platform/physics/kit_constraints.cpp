/*
 * Turns the kit's joint data into Bullet constraints and keeps their motors and breaking limits
 * current. A ConstraintInstance builds its library constraint once, in its constructor, from
 * pivots, axes and limits in the data; UpdateLibraryConstraint then refreshes only what depends on
 * the sub-step length or on motor settings. Changing a pivot or limit afterwards therefore does
 * not reach an instance through that refresh. Data, motors and bodies are shared by reference
 * count, and an instance holds its references until it is destroyed.
 */
#include "platform/physics/kit_constraints.h"

#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/physics/kit_body.h"
#include "platform/physics/kit_bullet.h"
#include "platform/physics/kit_error_report.h"

namespace kit {
namespace {

constexpr float kPi = 3.1415927f;

// Returns the fallback, exactly as given, for a vector that is shorter than 1e-6 or whose length
// is infinite or NaN.
Vec3 Normalized(Vec3 v, Vec3 fallback) {
  const float length = Length(v);
  return std::isfinite(length) && length > 1.0e-6f ? v * (1.0f / length) : fallback;
}

// Unit `first`, and `second` made perpendicular to it (any perpendicular when
// it is parallel or missing).
void Orthonormal(Vec3 firstAxis, Vec3 secondAxis, Vec3 fallback, Vec3* first, Vec3* second) {
  *first = Normalized(firstAxis, fallback);
  // Takes away the part of the second axis that lies along the first: for (1, 0, 0) and (1, 1, 0)
  // this leaves (0, 1, 0).
  Vec3 s = secondAxis - *first * Dot(secondAxis, *first);
  if (Length(s) < 1.0e-6f) {
    btVector3 p, q;
    btPlaneSpace1(ToBt(*first), p, q);
    s = FromBt(p);
  }
  *second = Normalized(s, {0.0f, 0.0f, 1.0f});
}

// A frame in a body's library frame with its origin at the pivot and the
// given columns.
btTransform FrameAt(const RigidBody* body, Vec3 pivot, Vec3 x, Vec3 y, Vec3 z) {
  // The matrix constructor takes its elements row by row, so the axes are interleaved to end up as
  // columns. The pivot is shifted because the library places a body's frame at its centre of mass:
  // pivot (0, 1, 0) with centre (0, 0.25, 0) becomes (0, 0.75, 0).
  const btMatrix3x3 basis(x.x, y.x, z.x, x.y, y.y, z.y, x.z, y.z, z.z);
  return btTransform(basis, ToBt(pivot - body->GetCenterOfMassLocal()));
}

// A ragdoll joint's frame: x along the twist axis, z along the plane axis.
btTransform JointFrame(const RigidBody* body, Vec3 pivot, Vec3 twistAxis, Vec3 planeAxis) {
  Vec3 x, z;
  Orthonormal(twistAxis, planeAxis, {1.0f, 0.0f, 0.0f}, &x, &z);
  // Taking y as z cross x keeps the frame right-handed, as a rotation matrix must be.
  return FrameAt(body, pivot, x, Cross(z, x), z);
}

// A hinge frame: the library's hinge turns about the frame's z axis; x is
// the perpendicular axis.
btTransform HingeFrame(const RigidBody* body, Vec3 pivot, Vec3 axis, Vec3 perp) {
  Vec3 z, x;
  Orthonormal(axis, perp, {1.0f, 0.0f, 0.0f}, &z, &x);
  return FrameAt(body, pivot, x, Cross(z, x), z);
}

// Gives a usable half-angle: the sign is dropped, a non-finite value counts as 0, and the result
// lies between 0.01 and pi. So -0.4 gives 0.4 and 0 gives 0.01.
float Span(float angle) { return std::clamp(std::isfinite(angle) ? std::fabs(angle) : 0.0f, 0.01f, kPi); }

// The caller owns the result. Null means that the data has no library joint, and callers must
// allow for it. Both bodies must already have their library bodies.
btTypedConstraint* BuildLibraryConstraint(const ConstraintData* data, RigidBody* a, RigidBody* b) {
  btRigidBody& ra = *a->Impl()->body;
  btRigidBody& rb = *b->Impl()->body;
  switch (data->GetType()) {
    case ConstraintType::BallAndSocket: {
      const auto* d = static_cast<const BallAndSocketData*>(data);
      return new btPoint2PointConstraint(ra, rb, ToBt(d->pivotA - a->GetCenterOfMassLocal()),
                                         ToBt(d->pivotB - b->GetCenterOfMassLocal()));
    }
    case ConstraintType::Hinge:
    case ConstraintType::LimitedHinge:
    case ConstraintType::PoweredHinge: {
      const auto* d = static_cast<const HingeData*>(data);
      // A plain hinge leaves these at zero, and Orthonormal then picks some perpendicular; with no
      // limit to measure, its direction does not matter.
      Vec3 perpA{}, perpB{};
      const LimitedHingeData* limited = nullptr;
      if (data->GetType() != ConstraintType::Hinge) {
        limited = static_cast<const LimitedHingeData*>(data);
        perpA = limited->perpAxisA;
        perpB = limited->perpAxisB;
      }
      // Limits that span the full circle leave the hinge free. Otherwise they are clamped to pi,
      // negated and swapped, so that the lower one stays lower: -0.4 to 1.2 becomes -1.2 to 0.4.
      auto* hinge = new btHingeConstraint(ra, rb, HingeFrame(a, d->pivotA, d->axisA, perpA),
                                          HingeFrame(b, d->pivotB, d->axisB, perpB), false);
      // The library measures the hinge angle the other way round.
      if (limited != nullptr && (limited->minAngle > -kPi || limited->maxAngle < kPi))
        hinge->setLimit(-std::min(limited->maxAngle, kPi), -std::max(limited->minAngle, -kPi));
      return hinge;
    }
    case ConstraintType::Ragdoll:
    case ConstraintType::PoweredRagdoll: {
      const auto* d = static_cast<const RagdollData*>(data);
      auto* joint = new btConeTwistConstraint(ra, rb, JointFrame(a, d->pivotA, d->twistAxisA, d->planeAxisA),
                                              JointFrame(b, d->pivotB, d->twistAxisB, d->planeAxisB));
      const float cone = Span(d->coneAngle);
      // The library's limits are symmetric, so an uneven plane range is narrowed to its smaller
      // side and never exceeds the cone. A cone of 0.8 with a plane range of -0.4 to 0.6 gives
      // 0.4.
      const float plane = std::min(cone, Span(std::min(std::fabs(d->planeMin), std::fabs(d->planeMax))));
      joint->setLimit(cone, plane, Span(d->twistAngle));
      return joint;
    }
    case ConstraintType::Generic: {
      const auto* d = static_cast<const GenericData*>(data);
      btTransform frameB(ToBt(d->basisB), ToBt(d->pivotB - b->GetCenterOfMassLocal()));
      // A's frame turned so that both frames agree as the bodies stand now.
      const btMatrix3x3 worldB = rb.getWorldTransform().getBasis() * frameB.getBasis();
      // The transpose undoes A's rotation, so A's frame seen in the world equals B's. The angular
      // limits are thus measured from the pose at creation, and the bodies must be in place before
      // the instance is made.
      btTransform frameA(ra.getWorldTransform().getBasis().transpose() * worldB,
                         ToBt(d->pivotA - a->GetCenterOfMassLocal()));
      auto* generic = new btGeneric6DofSpring2Constraint(ra, rb, frameA, frameB, RO_XYZ);
      generic->setLinearLowerLimit(btVector3(d->linearMin[0], d->linearMin[1], d->linearMin[2]));
      generic->setLinearUpperLimit(btVector3(d->linearMax[0], d->linearMax[1], d->linearMax[2]));
      btVector3 lower, upper;
      for (int axis = 0; axis < 3; ++axis) {
        // With twistAxis 1, y gets the twist limit while x and z get the cone limit. The absolute
        // value keeps lower at or below upper, since the library treats a lower limit above the
        // upper one as a free axis.
        const float limit = axis == d->twistAxis ? std::fabs(d->twistLimit) : std::fabs(d->coneLimit);
        lower[axis] = -limit;
        upper[axis] = limit;
      }
      generic->setAngularLowerLimit(lower);
      generic->setAngularUpperLimit(upper);
      return generic;
    }
    case ConstraintType::Breakable: {
      const auto* d = static_cast<const BreakableData*>(data);
      // Refusing a breakable inside a breakable also keeps the recursion below to one level.
      if (d->GetWrappedData() == nullptr || d->GetWrappedData()->GetType() == ConstraintType::Breakable)
        return nullptr;
      return BuildLibraryConstraint(d->GetWrappedData(), a, b);
    }
    case ConstraintType::Contact:
      return nullptr;
  }
  return nullptr;
}

// The data that drives the library joint (a breakable's wrapped data).
const ConstraintData* DrivingData(const ConstraintData* data) {
  // The result can be null for a breakable without data, but such an instance has no joint and
  // UpdateLibraryConstraint returns before asking.
  if (data->GetType() == ConstraintType::Breakable)
    return static_cast<const BreakableData*>(data)->GetWrappedData();
  return data;
}

}  // namespace

void BallAndSocketData::SetInBodySpace(Vec3 a, Vec3 b) {
  pivotA = a;
  pivotB = b;
}

void HingeData::SetInBodySpace(Vec3 pa, Vec3 pb, Vec3 aa, Vec3 ab) {
  pivotA = pa;
  pivotB = pb;
  axisA = aa;
  axisB = ab;
}

void LimitedHingeData::SetInBodySpace(Vec3 pa, Vec3 pb, Vec3 aa, Vec3 ab, Vec3 perpA, Vec3 perpB) {
  HingeData::SetInBodySpace(pa, pb, aa, ab);
  perpAxisA = perpA;
  perpAxisB = perpB;
}

PoweredHingeData::~PoweredHingeData() { SetMotor(nullptr); }

void PoweredHingeData::SetMotor(PositionMotor* motor) {
  // The new motor is referenced before the old one is released, so setting the same motor again
  // cannot destroy it in between.
  if (motor != nullptr) motor->AddReference();
  if (motor_ != nullptr) motor_->RemoveReference();
  motor_ = motor;
}

void RagdollData::SetInBodySpace(Vec3 pa, Vec3 pb, Vec3 planeA, Vec3 planeB, Vec3 twistA, Vec3 twistB) {
  pivotA = pa;
  pivotB = pb;
  planeAxisA = planeA;
  planeAxisB = planeB;
  twistAxisA = twistA;
  twistAxisB = twistB;
}

void RagdollData::SetLimits(float cone, float pMin, float pMax, float twist) {
  coneAngle = cone;
  planeMin = pMin;
  planeMax = pMax;
  twistAngle = twist;
}

PoweredRagdollData::~PoweredRagdollData() { SetMotors(nullptr, nullptr, nullptr); }

void PoweredRagdollData::SetMotors(PositionMotor* twist, PositionMotor* cone, PositionMotor* plane) {
  PositionMotor* next[3] = {twist, cone, plane};
  // As in SetMotor, references are added first. They are counted per slot, so one motor passed for
  // all three gets three.
  for (PositionMotor* m : next)
    if (m != nullptr) m->AddReference();
  for (PositionMotor* m : motors_)
    if (m != nullptr) m->RemoveReference();
  for (int i = 0; i < 3; ++i) motors_[i] = next[i];
}

BreakableData::BreakableData(ConstraintData* inner, float limit)
    : ConstraintData(ConstraintType::Breakable), threshold(limit), inner_(inner) {
  if (inner_ != nullptr) inner_->AddReference();
}

BreakableData::~BreakableData() {
  if (inner_ != nullptr) inner_->RemoveReference();
}

ConstraintInstance::ConstraintInstance(RigidBody* a, RigidBody* b, ConstraintData* data, int priority)
    : a_(a), b_(b), data_(data), priority_(priority), serial_(NextKitSerial()) {
  // Has to come before any library object is created, so that its memory goes through the kit's
  // hooks.
  InstallLibraryAllocator();
  impl_ = KitNew<ConstraintImpl>();
  // References are taken before the arguments are checked, so the destructor can release them the
  // same way for a rejected instance, which keeps its impl but has no library constraint.
  if (a_ != nullptr) a_->AddReference();
  if (b_ != nullptr) b_->AddReference();
  if (data_ != nullptr) data_->AddReference();
  if (a_ == nullptr || b_ == nullptr || data_ == nullptr || a_ == b_) {
    Report(CKitErrorReport::kWarning, kReportBadArgument, "constraint without two bodies and its data",
           __FILE__, __LINE__);
    return;
  }
  impl_->constraint = BuildLibraryConstraint(data_, a_, b_);
  if (impl_->constraint != nullptr) impl_->constraint->setUserConstraintPtr(this);
  // Sets motors and the breaking limit at once, with a nominal 1/60 s until a refresh passes the
  // real sub-step length.
  UpdateLibraryConstraint(this, 1.0f / 60.0f);
}

ConstraintInstance::~ConstraintInstance() {
  // The library constraint refers to both library bodies, so it goes before the body references
  // are released. It must already be out of the library world, as nothing here removes it.
  delete impl_->constraint;
  KitDelete(impl_);
  if (data_ != nullptr) data_->RemoveReference();
  if (b_ != nullptr) b_->RemoveReference();
  if (a_ != nullptr) a_->RemoveReference();
}

RigidBody* ConstraintInstance::GetOtherEntity(const RigidBody* body) const {
  if (body == a_) return b_;
  if (body == b_) return a_;
  return nullptr;
}

void UpdateLibraryConstraint(ConstraintInstance* constraint, float deltaTime) {
  btTypedConstraint* joint = constraint->Impl()->constraint;
  if (joint == nullptr) return;
  const ConstraintData* data = constraint->GetData();
  // The library compares impulses, so the force is multiplied by the time: 200 over 0.00825 s
  // gives 1.65. A threshold that is zero, negative or not finite makes the joint practically
  // unbreakable.
  if (data->GetType() == ConstraintType::Breakable) {
    const float threshold = static_cast<const BreakableData*>(data)->threshold;
    joint->setBreakingImpulseThreshold(std::isfinite(threshold) && threshold > 0.0f
                                           ? threshold * deltaTime
                                           : std::numeric_limits<float>::max());
  }
  const ConstraintData* driving = DrivingData(data);
  if (driving->GetType() == ConstraintType::PoweredHinge) {
    const auto* d = static_cast<const PoweredHingeData*>(driving);
    auto* hinge = static_cast<btHingeConstraint*>(joint);
    const PositionMotor* motor = d->GetMotor();
    if (motor != nullptr && motor->maxForce > 0.0f && std::isfinite(d->targetAngle)) {
      hinge->enableMotor(true);
      hinge->setMaxMotorImpulse(motor->maxForce * deltaTime);
      // The target is negated for the same reason as the limits. The library turns the remaining
      // angle into a speed for this deltaTime, so the call has to be repeated as the hinge moves.
      hinge->setMotorTarget(-d->targetAngle, deltaTime);
    } else {
      hinge->enableMotor(false);
    }
  } else if (driving->GetType() == ConstraintType::PoweredRagdoll) {
    const auto* d = static_cast<const PoweredRagdollData*>(driving);
    auto* joint3 = static_cast<btConeTwistConstraint*>(joint);
    float force = 0.0f;
    // The library joint takes a single motor strength, so the strongest of the three slots sets
    // it.
    for (int slot = 0; slot < 3; ++slot)
      if (d->GetMotor(slot) != nullptr) force = std::max(force, d->GetMotor(slot)->maxForce);
    if (force > 0.0f && std::isfinite(force)) {
      joint3->enableMotor(true);
      joint3->setMaxMotorImpulse(force * deltaTime);
      btQuaternion target = ToBt(QuatFromMatrix(d->target));
      // The negated comparison also catches NaN. A zero or broken target becomes no rotation,
      // because normalizing it would spread NaN into the joint.
      if (!(target.length2() > 0.0f) || !std::isfinite(target.length2()))
        target = btQuaternion::getIdentity();
      joint3->setMotorTargetInConstraintSpace(target.normalized());
    } else {
      joint3->enableMotor(false);
    }
  }
}

// Turns the perpendicular axis by q and measures its signed angle about the hinge axis, between
// -pi and pi. With axis z and perpendicular x, a quarter turn carries x to y, and atan2(1, 0)
// gives pi / 2.
float MeasureHingeAngle(Quat q, Vec3 axis, Vec3 perpAxis) {
  const Vec3 a = Normalized(axis, {1.0f, 0.0f, 0.0f});
  Vec3 p = perpAxis - a * Dot(perpAxis, a);
  p = Normalized(p, {0.0f, 1.0f, 0.0f});
  Vec3 turned = Rotate(MatrixFromQuat(q), p);
  // Dropping the part along the axis ignores any tilt of the hinge and leaves only the turn about
  // it.
  turned = turned - a * Dot(turned, a);
  return std::atan2(Dot(Cross(p, turned), a), Dot(p, turned));
}

}  // namespace kit
