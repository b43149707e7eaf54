/*
 * Wraps a Bullet rigid body in the kit's terms and works out mass properties for its construction
 * record. Callers fill a record, the constructor builds the Bullet body from it, and ApplyMotion
 * then gives that body the mass, inertia and flags of its motion type, as it does again after each
 * change of these. Bullet's frame sits at the centre of mass while callers work with the origin,
 * so GetTransform and SetTransform convert between the two through centerOfMass_. Changes that
 * Bullet must take in afresh remove the body from its library world first and add it back
 * afterwards.
 */
#include "platform/physics/kit_body.h"

#include <algorithm>
#include <cmath>

#include "platform/physics/kit_bullet.h"
#include "platform/physics/kit_error_report.h"
#include "platform/physics/kit_mesh.h"
#include "platform/physics/kit_shapes.h"
#include "platform/physics/kit_world.h"

namespace kit {
namespace {

float Finite(float value, float fallback) { return std::isfinite(value) ? value : fallback; }
// Each component is replaced on its own: (1, NaN, 3) becomes (1, 0, 3).
Vec3 Finite(Vec3 v) { return {Finite(v.x, 0.0f), Finite(v.y, 0.0f), Finite(v.z, 0.0f)}; }

// The kit's damping d slows a velocity by e^(-d t); the library multiplies
// by (1 - c)^t.
float LibraryDamping(float damping) {
  // The default angular damping 0.05 becomes about 0.0488. Over two seconds that leaves 0.9512 *
  // 0.9512 = 0.905 of the velocity, which is e^(-0.1).
  if (!std::isfinite(damping) || damping <= 0.0f) return 0.0f;
  return 1.0f - std::exp(-damping);
}

// Mass properties per unit mass: volume, centre, inertia diagonal about it.
struct UnitMass {
  float volume;
  Vec3 centre;
  Vec3 inertia;
};

// Takes half extents, hence the 8 in the volume and the division by 3 instead of 12. Half extents
// (1, 2, 3) give volume 48 and inertia (13/3, 10/3, 5/3).
UnitMass BoxMass(Vec3 centre, Vec3 h) {
  const float x2 = h.x * h.x, y2 = h.y * h.y, z2 = h.z * h.z;
  return {8.0f * h.x * h.y * h.z, centre, {(y2 + z2) / 3.0f, (x2 + z2) / 3.0f, (x2 + y2) / 3.0f}};
}

UnitMass AabbMass(const Aabb& box) { return BoxMass((box.min + box.max) * 0.5f, (box.max - box.min) * 0.5f); }

// The diagonal, in the parent's axes, of a diagonal inertia `d` about the
// axes of a frame rotated by `r` (rows: the frame's axes in the parent).
Vec3 RotateInertia(const Mat3& r, Vec3 d) {
  // Indexing from x relies on Vec3 holding x, y and z as adjacent floats.
  const float* di = &d.x;
  Vec3 out;
  float* o = &out.x;
  for (int j = 0; j < 3; ++j) {
    float sum = 0.0f;
    for (int i = 0; i < 3; ++i) {
      // Each frame axis adds its inertia weighted by the square of its component along parent axis
      // j. A quarter turn about z swaps x and y; an eighth of a turn makes (1, 3) into (2, 2).
      // Products of inertia are dropped, as only a diagonal is kept.
      const float c = (&r.rows[i].x)[j];
      sum += c * c * di[i];
    }
    o[j] = sum;
  }
  return out;
}

// Walks the shape tree recursively. Wrapper shapes move or turn their child's result, lists
// combine their children by volume, and a type without its own case is treated as its bounding
// box.
UnitMass ShapeMass(const Shape* shape) {
  const Transform identity;
  switch (shape->GetType()) {
    case ShapeType::Box:
      return BoxMass({}, static_cast<const BoxShape*>(shape)->GetHalfExtents());
    case ShapeType::Sphere: {
      const float r = static_cast<const SphereShape*>(shape)->GetRadius();
      const float i = 0.4f * r * r;
      return {4.1887903f * r * r * r, {}, {i, i, i}};
    }
    case ShapeType::ConvexTranslate: {
      const auto* s = static_cast<const ConvexTranslateShape*>(shape);
      UnitMass m = ShapeMass(s->GetChildShape());
      // Moving a shape shifts its centre only; the inertia is about that centre and stays the
      // same.
      m.centre = m.centre + s->GetTranslation();
      return m;
    }
    case ShapeType::ConvexTransform:
    case ShapeType::Transform: {
      const Shape* child = shape->GetType() == ShapeType::Transform
                               ? static_cast<const TransformShape*>(shape)->GetChildShape()
                               : static_cast<const ConvexTransformShape*>(shape)->GetChildShape();
      const Transform& t = shape->GetType() == ShapeType::Transform
                               ? static_cast<const TransformShape*>(shape)->GetTransform()
                               : static_cast<const ConvexTransformShape*>(shape)->GetTransform();
      UnitMass m = ShapeMass(child);
      m.centre = TransformPoint(t, m.centre);
      m.inertia = RotateInertia(t.rotation, m.inertia);
      return m;
    }
    case ShapeType::List: {
      const auto* list = static_cast<const ListShape*>(shape);
      // Two passes are needed: the common centre must be known before the children's inertias can
      // be moved to it. Children count by volume as if of equal density, and overlapping parts
      // count twice.
      UnitMass total{0.0f, {}, {}};
      const int n = list->GetNumChildren();
      for (int i = 0; i < n; ++i) {
        const UnitMass m = ShapeMass(list->GetChildShape(i));
        total.volume += m.volume;
        total.centre = total.centre + m.centre * m.volume;
      }
      // Written as a negation so that a NaN volume takes this way out too, before the division
      // below.
      if (!(total.volume > 0.0f)) return AabbMass(shape->GetAabb(identity, 0.0f));
      total.centre = total.centre * (1.0f / total.volume);
      for (int i = 0; i < n; ++i) {
        const UnitMass m = ShapeMass(list->GetChildShape(i));
        const float w = m.volume / total.volume;
        const Vec3 d = m.centre - total.centre;
        // Parallel axis theorem per unit mass, weighted by the child's share of the volume. Two
        // equal boxes centred at x = -1 and x = 1 have their centre at 0, and the offsets add 1 to
        // the inertia about y and z but nothing about x.
        total.inertia =
            total.inertia + Vec3{m.inertia.x + d.y * d.y + d.z * d.z, m.inertia.y + d.x * d.x + d.z * d.z,
                                 m.inertia.z + d.x * d.x + d.y * d.y} *
                                w;
      }
      return total;
    }
    default:
      return AabbMass(shape->GetAabb(identity, 0.0f));
  }
}

// Starts at 1, so a serial of 0 belongs to no body.
uint64_t g_next_serial = 1;

}  // namespace

uint64_t NextKitSerial() { return g_next_serial++; }

bool IsDynamicMotion(MotionType type) {
  return type == MotionType::Dynamic || type == MotionType::SphereInertia || type == MotionType::BoxInertia ||
         type == MotionType::StabilizedBoxInertia;
}

// The first matching row wins. PropStateWord with kind 3 gives Fixed, while SupplyCrateBox with
// kind 3 has no row and gives Dynamic.
MotionType MotionTypeOfCallerKind(MotionKindCaller caller, uint32_t kind) {
  for (const MotionKindTranslation& t : kMotionKindTranslations)
    if (t.caller == caller && t.kind == kind) return t.type;
  return MotionType::Dynamic;
}

void ComputeShapeMassProperties(const Shape* shape, float mass, RigidBodyCinfo& info) {
  info.mass = mass;
  // Without a shape only the mass is written; the record keeps the centre and inertia it came
  // with.
  if (shape == nullptr) return;
  const UnitMass m = ShapeMass(shape);
  info.centerOfMass = m.centre;
  info.inertiaTensor = Mat3{};
  info.inertiaTensor.rows[0] = {m.inertia.x * mass, 0.0f, 0.0f};
  info.inertiaTensor.rows[1] = {0.0f, m.inertia.y * mass, 0.0f};
  info.inertiaTensor.rows[2] = {0.0f, 0.0f, m.inertia.z * mass};
}

void ComputeSolidSphereMassProperties(float radius, float mass, RigidBodyCinfo& info) {
  // Two fifths of mass times radius squared: radius 2 and mass 10 give 16 on each axis.
  const float i = 0.4f * mass * radius * radius;
  info.mass = mass;
  info.centerOfMass = {};
  info.inertiaTensor.rows[0] = {i, 0.0f, 0.0f};
  info.inertiaTensor.rows[1] = {0.0f, i, 0.0f};
  info.inertiaTensor.rows[2] = {0.0f, 0.0f, i};
}

void ComputeBoxMassProperties(Vec3 halfExtents, float mass, RigidBodyCinfo& info) {
  const UnitMass m = BoxMass({}, halfExtents);
  info.mass = mass;
  info.centerOfMass = {};
  info.inertiaTensor.rows[0] = {m.inertia.x * mass, 0.0f, 0.0f};
  info.inertiaTensor.rows[1] = {0.0f, m.inertia.y * mass, 0.0f};
  info.inertiaTensor.rows[2] = {0.0f, 0.0f, m.inertia.z * mass};
}

}  // namespace kit

namespace kit {

RigidBody::RigidBody(const RigidBodyCinfo& info)
    : shape_(info.shape),
      serial_(NextKitSerial()),
      motionType_(info.motionType == MotionType::Invalid ? MotionType::Dynamic : info.motionType),
      centerOfMass_(Finite(info.centerOfMass)),
      maxLinearVelocity_(Finite(info.maxLinearVelocity, 200.0f)),
      maxAngularVelocity_(Finite(info.maxAngularVelocity, 200.0f)),
      filterInfo_(info.collisionFilterInfo) {
  // Comes before the first Bullet object is made below.
  InstallLibraryAllocator();
  impl_ = KitNew<BodyImpl>();
  // This reference lasts as long as the body and is given back in the destructor, since the Bullet
  // shape used below belongs to this shape.
  if (shape_ != nullptr) const_cast<Shape*>(shape_)->AddReference();
  const float mass = Finite(info.mass, 0.0f);
  // Only the diagonal of the tensor is used, without its sign; a component that is not finite
  // becomes 1.
  inertiaDiagonal_ = {std::fabs(Finite(info.inertiaTensor.rows[0].x, 1.0f)),
                      std::fabs(Finite(info.inertiaTensor.rows[1].y, 1.0f)),
                      std::fabs(Finite(info.inertiaTensor.rows[2].z, 1.0f))};
  // A mass of zero or less is stored as 0 with inverse 0. ApplyMotion replaces it by 1 if the body
  // is dynamic.
  stored_.mass = mass > 0.0f ? mass : 0.0f;
  stored_.massInv = mass > 0.0f ? 1.0f / mass : 0.0f;
  stored_.inertiaDiagonal = inertiaDiagonal_;

  btCollisionShape* collision = shape_ != nullptr ? shape_->Impl()->shape : nullptr;
  if (collision != nullptr &&
      (centerOfMass_.x != 0.0f || centerOfMass_.y != 0.0f || centerOfMass_.z != 0.0f)) {
    // Bullet takes the body's frame as its centre of mass, so the shape is shifted the other way
    // inside a one-child compound. With the centre at (0, 1, 0) the child sits at (0, -1, 0) and
    // so stays in place relative to the origin.
    impl_->offsetShape = new btCompoundShape(false, 1);
    impl_->offsetShape->addChildShape(btTransform(btMatrix3x3::getIdentity(), ToBt(-centerOfMass_)),
                                      collision);
    // Marks the compound as the body's own wrapper, so it can be told from a compound that is part
    // of the caller's shape.
    impl_->offsetShape->setUserIndex(kOffsetWrapperIndex);
    collision = impl_->offsetShape;
  }
  // Built with zero mass for now; ApplyMotion below sets the real mass and inertia.
  btRigidBody::btRigidBodyConstructionInfo ci(0.0f, nullptr, collision, btVector3(0.0f, 0.0f, 0.0f));
  ci.m_friction = Finite(info.friction, 0.5f);
  ci.m_restitution = Finite(info.restitution, 0.4f);
  ci.m_linearDamping = LibraryDamping(info.linearDamping);
  ci.m_angularDamping = LibraryDamping(info.angularDamping);
  impl_->body = new btRigidBody(ci);
  // Leads from a Bullet object back to its kit body.
  impl_->body->setUserPointer(this);
  // Bullet calls its contact-added callback only for pairs in which an object carries this flag.
  impl_->body->setCollisionFlags(impl_->body->getCollisionFlags() |
                                 btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
  ApplyMotion();
  Quat rotation = info.rotation;
  // Scales the rotation to unit length: (0, 0, 0, 2) becomes (0, 0, 0, 1). A zero or non-finite
  // length falls back to the default rotation instead of dividing by it.
  const float n = std::sqrt(rotation.x * rotation.x + rotation.y * rotation.y + rotation.z * rotation.z +
                            rotation.w * rotation.w);
  rotation = std::isfinite(n) && n > 0.0f
                 ? Quat{rotation.x / n, rotation.y / n, rotation.z / n, rotation.w / n}
                 : Quat{};
  SetTransform(MakeTransform(Finite(info.position), rotation));
}

RigidBody::~RigidBody() {
  // The Bullet body goes before the wrapper it points to, and the shape's reference is released
  // last because both refer to its Bullet shape.
  NoteWorldChange();
  // A world holds a reference to its entities: none is destroyed in one.
  delete impl_->body;
  delete impl_->offsetShape;
  KitDelete(impl_);
  if (shape_ != nullptr) const_cast<Shape*>(shape_)->RemoveReference();
}

void RigidBody::ApplyMotion() {
  NoteWorldChange();
  btRigidBody* b = impl_->body;
  // Taken before setMassProps, which changes the static flag itself according to the mass. Writing
  // these flags back afterwards makes the motion type decide.
  int flags = b->getCollisionFlags() &
              ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT);
  if (IsDynamicMotion(motionType_)) {
    float mass = stored_.mass;
    if (!(mass > 0.0f)) {
      Report(CKitErrorReport::kWarning, kReportBadArgument, "dynamic body without mass: mass 1 used",
             __FILE__, __LINE__);
      mass = 1.0f;
      // The substitute is stored too, so GetMass agrees with what Bullet simulates.
      stored_.mass = 1.0f;
      stored_.massInv = 1.0f;
    }
    Vec3 inertia = inertiaDiagonal_;
    const float largest = std::max(inertia.x, std::max(inertia.y, inertia.z));
    // A diagonal of (1, 2, 9) becomes (9, 9, 9) for SphereInertia and (3, 3, 9) for
    // StabilizedBoxInertia. inertiaDiagonal_ keeps the original values, so another switch of type
    // starts from them again.
    if (motionType_ == MotionType::SphereInertia) {
      inertia = {largest, largest, largest};
    } else if (motionType_ == MotionType::StabilizedBoxInertia) {
      const float floor = largest / 3.0f;
      inertia = {std::max(inertia.x, floor), std::max(inertia.y, floor), std::max(inertia.z, floor)};
    }
    b->setMassProps(mass, ToBt(inertia));
    b->setCollisionFlags(flags);
    // Bullet's setActivationState does not leave DISABLE_DEACTIVATION, so the change has to be
    // forced for the body to be able to sleep again.
    if (b->getActivationState() == DISABLE_DEACTIVATION) b->forceActivationState(ACTIVE_TAG);
  } else {
    // Zero mass gives Bullet an inverse mass of 0, so impulses cannot move the body. stored_ is
    // left alone for the way back to a dynamic type.
    b->setMassProps(0.0f, btVector3(0.0f, 0.0f, 0.0f));
    if (motionType_ == MotionType::Keyframed) {
      b->setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
    } else {
      b->setCollisionFlags(flags | btCollisionObject::CF_STATIC_OBJECT);
      b->setLinearVelocity(btVector3(0.0f, 0.0f, 0.0f));
      b->setAngularVelocity(btVector3(0.0f, 0.0f, 0.0f));
      keyframedLinear_ = {};
      keyframedAngular_ = {};
    }
  }
  // setMassProps sets only the local inverse inertia; this derives the world-space one from it.
  b->updateInertiaTensor();
}

bool RigidBody::HasProperty(uint32_t key) const {
  for (const BodyProperty& p : properties_)
    if (p.key == key) return true;
  return false;
}

// A stored 0 looks the same as an absent key; HasProperty tells them apart.
uint64_t RigidBody::GetProperty(uint32_t key) const {
  for (const BodyProperty& p : properties_)
    if (p.key == key) return p.value;
  return 0;
}

// An existing key gets its new value in place, which keeps its position in the order and leaves
// one entry per key.
void RigidBody::SetProperty(uint32_t key, uint64_t value) {
  for (BodyProperty& p : properties_)
    if (p.key == key) {
      p.value = value;
      return;
    }
  properties_.push_back({key, value});
}

void RigidBody::RemoveProperty(uint32_t key) {
  for (auto it = properties_.begin(); it != properties_.end(); ++it)
    if (it->key == key) {
      // Erasing invalidates the iterator, so the loop must end here.
      properties_.erase(it);
      return;
    }
}

namespace {
// Ignores null and an item already present, so registering a listener twice still gives one call,
// in its first position.
template <class Vector, class T>
void AddOnce(Vector& v, T* item) {
  if (item != nullptr && std::find(v.begin(), v.end(), item) == v.end()) v.push_back(item);
}
template <class Vector, class T>
void RemoveItem(Vector& v, T* item) {
  const auto it = std::find(v.begin(), v.end(), item);
  if (it != v.end()) v.erase(it);
}
}  // namespace

void RigidBody::AddActivationListener(EntityActivationListener* l) { AddOnce(activationListeners_, l); }
void RigidBody::RemoveActivationListener(EntityActivationListener* l) { RemoveItem(activationListeners_, l); }
void RigidBody::AddEntityListener(EntityListener* l) { AddOnce(entityListeners_, l); }
void RigidBody::RemoveEntityListener(EntityListener* l) { RemoveItem(entityListeners_, l); }
void RigidBody::AddCollisionListener(CollisionListener* l) { AddOnce(collisionListeners_, l); }
void RigidBody::RemoveCollisionListener(CollisionListener* l) { RemoveItem(collisionListeners_, l); }

void RigidBody::NotifyEntityAdded() {
  // Goes over a copy so that a listener may add or remove listeners during the call. One removed
  // meanwhile is still called in this round, so it must stay alive until the round ends.
  const auto listeners = entityListeners_;
  for (EntityListener* l : listeners) l->EntityAdded(this);
}

void RigidBody::NotifyEntityRemoved() {
  // A copy for the same reason as in NotifyEntityAdded.
  const auto listeners = entityListeners_;
  for (EntityListener* l : listeners) l->EntityRemoved(this);
}

void RigidBody::SetMotionType(MotionType type, bool activate) {
  if (type == MotionType::Invalid) return;
  if (type != motionType_) {
    // Read before motionType_ changes, because the getters choose their source by it. A body
    // leaving Fixed therefore starts with zero velocity.
    const Vec3 linear = GetLinearVelocity();
    const Vec3 angular = GetAngularVelocity();
    World* world = world_;
    const bool inLibrary = impl_->inLibraryWorld;
    // The body is out of the library world while its mass and flags change, and goes back in with
    // the new ones.
    if (inLibrary) LibraryRemoveBody(world, this);
    motionType_ = type;
    ApplyMotion();
    // ApplyMotion does not carry velocities over. They move to the kit's own fields for a
    // keyframed body and to the Bullet body for a dynamic one.
    if (type == MotionType::Keyframed) {
      keyframedLinear_ = linear;
      keyframedAngular_ = angular;
    } else if (IsDynamicMotion(type)) {
      impl_->body->setLinearVelocity(ToBt(linear));
      impl_->body->setAngularVelocity(ToBt(angular));
    }
    if (inLibrary) LibraryAddBody(world, this);
  }
  // Also reached when the type is unchanged, so such a call still wakes the body.
  if (activate) Activate();
}

bool RigidBody::IsFixedOrKeyframed() const {
  return motionType_ == MotionType::Fixed || motionType_ == MotionType::Keyframed;
}

Transform RigidBody::GetTransform() const {
  const btTransform& t = impl_->body->getWorldTransform();
  Transform out;
  out.rotation = FromBt(t.getBasis());
  // With the centre at (0, 1, 0), no rotation and Bullet's frame at (0, 5, 0), the origin is at
  // (0, 4, 0). SetTransform adds the same offset back.
  out.translation = FromBt(t.getOrigin()) - Rotate(out.rotation, centerOfMass_);
  return out;
}

void RigidBody::SetTransform(const Transform& transform) {
  const btTransform t(ToBt(transform.rotation),
                      ToBt(transform.translation + Rotate(transform.rotation, centerOfMass_)));
  impl_->body->setWorldTransform(t);
  // Bullet keeps a second frame for interpolation, which would otherwise still hold the old place.
  impl_->body->setInterpolationWorldTransform(t);
  NoteWorldChange();
  if (world_ != nullptr && impl_->inLibraryWorld) LibraryUpdateAabb(world_, this);
}

Vec3 RigidBody::GetPosition() const { return GetTransform().translation; }
// The centre of mass is a pure offset, so Bullet's rotation is also that of the origin.
Quat RigidBody::GetRotation() const { return FromBt(impl_->body->getWorldTransform().getRotation()); }

void RigidBody::SetPosition(Vec3 position) {
  Transform t = GetTransform();
  t.translation = Finite(position);
  SetTransform(t);
}

void RigidBody::SetPositionAndRotation(Vec3 position, Quat rotation) {
  SetTransform(MakeTransform(Finite(position), rotation));
}

void RigidBody::SetCenterOfMassFrame(const Mat3& rotation, Vec3 centre) {
  const btTransform t(ToBt(rotation), ToBt(centre));
  // Bypasses centerOfMass_ entirely, so no offset is added that could round.
  impl_->body->setWorldTransform(t);
  impl_->body->setInterpolationWorldTransform(t);
  NoteWorldChange();
  if (world_ != nullptr && impl_->inLibraryWorld) LibraryUpdateAabb(world_, this);
}

Vec3 RigidBody::GetLinearVelocity() const {
  if (motionType_ == MotionType::Fixed) return {};
  if (motionType_ == MotionType::Keyframed) return keyframedLinear_;
  return FromBt(impl_->body->getLinearVelocity());
}

Vec3 RigidBody::GetAngularVelocity() const {
  if (motionType_ == MotionType::Fixed) return {};
  if (motionType_ == MotionType::Keyframed) return keyframedAngular_;
  return FromBt(impl_->body->getAngularVelocity());
}

// A keyframed body only has its stored velocity changed and is not woken. For a dynamic body a
// zero velocity is set without waking it.
void RigidBody::SetLinearVelocity(Vec3 velocity) {
  velocity = Finite(velocity);
  if (motionType_ == MotionType::Fixed) return;
  if (motionType_ == MotionType::Keyframed) {
    keyframedLinear_ = velocity;
    return;
  }
  impl_->body->setLinearVelocity(ToBt(velocity));
  if (Dot(velocity, velocity) > 0.0f) Activate();
}

void RigidBody::SetAngularVelocity(Vec3 velocity) {
  velocity = Finite(velocity);
  if (motionType_ == MotionType::Fixed) return;
  if (motionType_ == MotionType::Keyframed) {
    keyframedAngular_ = velocity;
    return;
  }
  impl_->body->setAngularVelocity(ToBt(velocity));
  if (Dot(velocity, velocity) > 0.0f) Activate();
}

// Fixed and keyframed bodies ignore impulses without being woken. Bullet divides by the mass: an
// impulse of 10 on mass 2 adds a speed of 5.
void RigidBody::ApplyLinearImpulse(Vec3 impulse) {
  if (!IsDynamicMotion(motionType_)) return;
  Activate();
  impl_->body->applyCentralImpulse(ToBt(Finite(impulse)));
}

void RigidBody::ApplyAngularImpulse(Vec3 impulse) {
  if (!IsDynamicMotion(motionType_)) return;
  Activate();
  impl_->body->applyTorqueImpulse(ToBt(Finite(impulse)));
}

void RigidBody::ApplyPointImpulse(Vec3 impulse, Vec3 point) {
  if (!IsDynamicMotion(motionType_)) return;
  Activate();
  // The point is in world space, while Bullet wants the lever arm from the centre of mass: point
  // (0, 3, 0) with the centre at (0, 1, 0) gives (0, 2, 0).
  impl_->body->applyImpulse(ToBt(Finite(impulse)), ToBt(Finite(point) - GetCenterOfMassInWorld()));
}

void RigidBody::ApplyForce(float deltaTime, Vec3 force) {
  // A force of 30 over 0.5 seconds is an impulse of 15. A time that is not finite counts as 0.
  ApplyLinearImpulse(force * Finite(deltaTime, 0.0f));
}

void RigidBody::ApplyForce(float deltaTime, Vec3 force, Vec3 point) {
  ApplyPointImpulse(force * Finite(deltaTime, 0.0f), point);
}

void RigidBody::SetDamping(float linearDamping, float angularDamping) {
  impl_->body->setDamping(LibraryDamping(linearDamping), LibraryDamping(angularDamping));
}

void RigidBody::Activate() {
  if (motionType_ == MotionType::Fixed) return;
  // The true forces the wake-up; without it Bullet skips kinematic objects, which keyframed bodies
  // are.
  impl_->body->activate(true);
}

void RigidBody::Deactivate() {
  if (motionType_ == MotionType::Fixed) return;
  impl_->body->setActivationState(ISLAND_SLEEPING);
}

bool RigidBody::IsActive() const { return motionType_ != MotionType::Fixed && impl_->body->isActive(); }

float RigidBody::GetSleepClock() const { return IsActive() ? impl_->body->getDeactivationTime() : 0.0f; }

bool RigidBody::IsReadyToSleep() const {
  return IsActive() && impl_->body->getActivationState() == WANTS_DEACTIVATION;
}

void RigidBody::SetSleepClock(float seconds, bool readyToSleep) {
  if (!IsActive()) return;
  btRigidBody* b = impl_->body;
  b->setDeactivationTime(std::isfinite(seconds) && seconds > 0.0f ? seconds : 0.0f);
  const int state = b->getActivationState();
  // Only these two states are exchanged, so a special state such as DISABLE_DEACTIVATION is left
  // as it is.
  if (state == ACTIVE_TAG || state == WANTS_DEACTIVATION)
    b->setActivationState(readyToSleep ? WANTS_DEACTIVATION : ACTIVE_TAG);
}

// Fixed and keyframed bodies report 0 here; their kept mass is read through
// GetStoredDynamicMotion.
float RigidBody::GetMass() const { return IsDynamicMotion(motionType_) ? stored_.mass : 0.0f; }
float RigidBody::GetMassInv() const { return IsDynamicMotion(motionType_) ? stored_.massInv : 0.0f; }
float RigidBody::GetFriction() const { return impl_->body->getFriction(); }
void RigidBody::SetFriction(float friction) { impl_->body->setFriction(Finite(friction, 0.5f)); }
float RigidBody::GetRestitution() const { return impl_->body->getRestitution(); }
void RigidBody::SetRestitution(float restitution) { impl_->body->setRestitution(Finite(restitution, 0.4f)); }

Vec3 RigidBody::GetCenterOfMassInWorld() const {
  return FromBt(impl_->body->getWorldTransform().getOrigin());
}

// For a dynamic body this is the inertia Bullet works with, after the motion type's adjustment:
// (1, 2, 9) under SphereInertia reads as (9, 9, 9). Other bodies give the unadjusted diagonal.
Vec3 RigidBody::GetInertiaDiagonal() const {
  if (!IsDynamicMotion(motionType_)) return inertiaDiagonal_;
  const btVector3 inv = impl_->body->getInvInertiaDiagLocal();
  return {inv.x() != 0.0f ? 1.0f / inv.x() : 0.0f, inv.y() != 0.0f ? 1.0f / inv.y() : 0.0f,
          inv.z() != 0.0f ? 1.0f / inv.z() : 0.0f};
}

// A mass that is not finite and positive is ignored. The inertia is not rescaled with the mass,
// and a fixed or keyframed body only stores the value for later.
void RigidBody::SetMass(float mass) {
  if (!std::isfinite(mass) || mass <= 0.0f) return;
  stored_.mass = mass;
  stored_.massInv = 1.0f / mass;
  if (IsDynamicMotion(motionType_)) ApplyMotion();
}

void RigidBody::SetCenterOfMassLocal(Vec3 centerOfMass) {
  // Must be read before centerOfMass_ changes, as GetTransform subtracts it. Setting it again at
  // the end keeps the origin still and moves Bullet's frame to the new centre.
  const Transform origin = GetTransform();
  World* world = world_;
  const bool inLibrary = impl_->inLibraryWorld;
  if (inLibrary) LibraryRemoveBody(world, this);
  centerOfMass_ = Finite(centerOfMass);
  btCollisionShape* collision = shape_ != nullptr ? shape_->Impl()->shape : nullptr;
  // The Bullet body points at the old wrapper until setCollisionShape below, which is why it is
  // taken out of the library world first.
  delete impl_->offsetShape;
  impl_->offsetShape = nullptr;
  if (collision != nullptr &&
      (centerOfMass_.x != 0.0f || centerOfMass_.y != 0.0f || centerOfMass_.z != 0.0f)) {
    impl_->offsetShape = new btCompoundShape(false, 1);
    impl_->offsetShape->addChildShape(btTransform(btMatrix3x3::getIdentity(), ToBt(-centerOfMass_)),
                                      collision);
    impl_->offsetShape->setUserIndex(kOffsetWrapperIndex);
    collision = impl_->offsetShape;
  }
  impl_->body->setCollisionShape(collision);
  NoteWorldChange();
  SetTransform(origin);
  if (inLibrary) LibraryAddBody(world, this);
}

void RigidBody::SetInertiaLocal(const Mat3& inertia) {
  inertiaDiagonal_ = {std::fabs(Finite(inertia.rows[0].x, 1.0f)), std::fabs(Finite(inertia.rows[1].y, 1.0f)),
                      std::fabs(Finite(inertia.rows[2].z, 1.0f))};
  stored_.inertiaDiagonal = inertiaDiagonal_;
  if (IsDynamicMotion(motionType_)) ApplyMotion();
}

Aabb RigidBody::GetBroadPhaseAabb() const {
  const btBroadphaseProxy* proxy = impl_->body->getBroadphaseHandle();
  if (impl_->inLibraryWorld && proxy != nullptr) return {FromBt(proxy->m_aabbMin), FromBt(proxy->m_aabbMax)};
  // Bullet's getAabb asks the shape, so a body without one gives an empty box at its centre of
  // mass.
  if (impl_->body->getCollisionShape() == nullptr) {
    const Vec3 p = GetCenterOfMassInWorld();
    return {p, p};
  }
  btVector3 min, max;
  impl_->body->getAabb(min, max);
  return {FromBt(min), FromBt(max)};
}

// Gives the origin's frame, not the centre-of-mass frame that the Bullet body itself holds.
btTransform BodyOriginTransform(const RigidBody* body) { return ToBt(body->GetTransform()); }

}  // namespace kit
